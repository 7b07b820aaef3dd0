// Clap and knock detection on 16 kHz mono sound: 10 ms frames, a running
// noise floor, onsets well above it followed until they decay, and a
// classification of each short percussive sound as a clap (sharp, noise-like)
// or a knock (dull, with a strong low band or ringing at one pitch). Sounds
// that stay loud (speech, music) are dropped.
#pragma once

#include <array>
#include <cstdint>

namespace tidemere {

inline constexpr int onset_frame_samples = 160;  // 10 ms at 16 kHz

struct OnsetDetector {
  std::array<float, onset_frame_samples> frame{};  // high-passed samples e of this frame
  int fill = 0;
  float dc = 0;                           // low-pass of the input: DC and rumble
  float previous_e = 0;                   // for the first difference d
  float b1 = 0;                           // low band of e
  float b2 = 0;                           // upper band of e - b1
  double se = 0, sd = 0, s1 = 0, s2 = 0;  // frame sums of e^2, d^2, b1^2, b2^2
  float frame_peak = 0;                   // max |e| of the frame
  float block_peak = 0;                   // max |input| of the last call: the posted level
  float noise = 0.0005f;                  // running noise RMS, never below 0.00018
  float previous_rms = 0;
  int active = 0;      // 0 idle, else frames since the onset
  int refractory = 0;  // frames during which no onset may start
  float onset_rms = 0;
  float onset_peak = 0;
  double onset_energy = 0;
  int onset_class = 0;
};

// Event kinds the detector reports.
inline constexpr int onset_clap = 4;
inline constexpr int onset_knock = 5;

// Runs a block of signed 16-bit samples through the detector. Returns the
// last sound reported in the block (onset_clap or onset_knock), else 0;
// afterwards detector.block_peak holds the block's level (0..1).
int detect(OnsetDetector& detector, const int16_t* samples, int count);

// The class of a loud frame from its high-passed samples and sums.
int classify_frame(const float* e, int n, double se, double sd, double s1);

}  // namespace tidemere
