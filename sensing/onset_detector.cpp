#include "sensing/onset_detector.h"

#include <algorithm>
#include <cmath>

namespace tidemere {
namespace {

constexpr float noise_floor_min = 0.00018f;
constexpr int refractory_frames = 18;    // 180 ms after a sound ends
constexpr int longest_sound_frames = 8;  // louder for longer is not a tap
constexpr int loudest_by_frame = 2;      // a tap peaks at once; a syllable swells
constexpr int first_lag = 7;             // ringing between about 350 Hz ...
constexpr int last_lag = 46;             // ... and 2.3 kHz marks a knock

// Whether the frame rises out of the quiet sharply enough to follow.
bool starts_onset(const OnsetDetector& d, float rms) {
  return d.refractory == 0 && rms > std::max(5.0f * d.noise, 0.00085f) && rms > 1.9f * d.previous_rms &&
         d.frame_peak > 9.0f * d.noise;
}

// One full frame: follow the noise floor, start, follow and end sounds.
int end_frame(OnsetDetector& d) {
  int result = 0;
  const float rms = static_cast<float>(std::sqrt(d.se / onset_frame_samples));
  if (d.refractory > 0) --d.refractory;
  if (d.active == 0) {
    if (starts_onset(d, rms)) {
      const bool body = d.s1 > 0.25 * d.se && d.sd > 0.0012 * d.se;
      const bool sharp = !(d.sd <= 0.18 * d.se || (d.s2 <= 0.32 * d.se && d.frame_peak <= 0.55f &&
                                                   (d.sd <= 1.1 * d.se || d.frame_peak <= 3 * rms)));
      if ((body || sharp) && d.frame_peak > 1.5f * rms) {
        d.onset_class = classify_frame(d.frame.data(), onset_frame_samples, d.se, d.sd, d.s1);
        d.onset_energy = d.se;
        d.onset_rms = rms;
        d.onset_peak = d.frame_peak;
        d.active = 1;
      }
    } else {
      d.noise += (std::min(rms, 2.0f * d.noise + 0.004f) - d.noise) * 0.025f;
      d.noise = std::max(d.noise, noise_floor_min);
    }
  } else {
    d.onset_energy += d.se;
    ++d.active;
    d.onset_peak = std::max(d.onset_peak, d.frame_peak);
    // A clap or a knock is loudest in its first or second frame; a sound
    // still growing after that is a voice or an instrument.
    bool swelling = false;
    if (rms > d.onset_rms) {
      swelling = d.active > loudest_by_frame;
      d.onset_rms = rms;
      d.onset_class = classify_frame(d.frame.data(), onset_frame_samples, d.se, d.sd, d.s1);
    }
    const float decay = std::max(0.43f * d.onset_rms, 2.2f * d.noise);
    if (swelling || (rms >= decay && d.active > longest_sound_frames)) {
      d.active = 0;
      d.refractory = refractory_frames;
    } else if (rms < decay) {
      // A lone click carries too little energy for its peak, unless loud.
      if (14.0 * d.onset_peak * d.onset_peak <= d.onset_energy || d.onset_peak > 0.4f) result = d.onset_class;
      d.active = 0;
      d.refractory = refractory_frames;
    }
  }
  d.previous_rms = rms;
  d.se = d.sd = d.s1 = d.s2 = 0;
  d.fill = 0;
  d.frame_peak = 0;
  return result;
}

}  // namespace

int classify_frame(const float* e, int n, double se, double sd, double s1) {
  if (sd <= 0.2 * se || s1 > 0.36 * se) return onset_knock;
  for (int lag = first_lag; lag <= last_lag && lag < n; ++lag) {
    double c = 0, a = 0, b = 0;
    for (int k = 0; k + lag < n; ++k) {
      c += static_cast<double>(e[k]) * e[k + lag];
      a += static_cast<double>(e[k]) * e[k];
      b += static_cast<double>(e[k + lag]) * e[k + lag];
    }
    if (c > 0 && c * c > 0.16 * a * b) return onset_knock;
  }
  return onset_clap;
}

int detect(OnsetDetector& d, const int16_t* samples, int count) {
  int result = 0;
  d.block_peak = 0;
  for (int i = 0; i < count; ++i) {
    const float x = samples[i] / 32768.0f;
    d.block_peak = std::max(d.block_peak, std::fabs(x));
    d.dc += (x - d.dc) * 0.032f;
    const float e = x - d.dc;
    const float diff = e - d.previous_e;
    d.previous_e = e;
    d.b1 += (e - d.b1) * 0.21f;
    d.b2 += ((e - d.b1) - d.b2) * 0.61f;
    d.se += static_cast<double>(e) * e;
    d.sd += static_cast<double>(diff) * diff;
    d.s1 += static_cast<double>(d.b1) * d.b1;
    d.s2 += static_cast<double>(d.b2) * d.b2;
    d.frame_peak = std::max(d.frame_peak, std::fabs(e));
    d.frame[d.fill++] = e;
    if (d.fill == onset_frame_samples) {
      if (const int reported = end_frame(d); reported != 0) result = reported;
    }
  }
  return result;
}

}  // namespace tidemere
