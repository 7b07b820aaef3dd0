// What a capture device delivers (any rate, one or more channels) turned
// into the 16 kHz mono 16-bit samples the detector takes: per packet the
// loudest channel, reduced by exact area averaging. The shared-mode path of
// the Windows backend and the sound probe use it.
#pragma once

#include <cstdint>
#include <vector>

namespace tidemere {

struct AudioReduction {
  double ratio = 1;        // input samples per output sample
  double filled = 0;       // input samples in the current output span
  double accumulator = 0;  // their weighted sum
};

AudioReduction make_audio_reduction(double input_rate);

// The channel a packet of interleaved frames is analysed on: for two or
// more channels the one with the largest energy over frames 0, 4, 8, ...
// (the first of equal sums), else channel 0.
int loudest_channel(const float* interleaved, int frames, int channels);

// Appends the 16 kHz samples of one packet (samples in -1..1, interleaved).
// A silent packet counts as zeros.
void reduce_packet(AudioReduction& reduction, const float* interleaved, int frames, int channels, bool silent,
                   std::vector<int16_t>& out);

}  // namespace tidemere
