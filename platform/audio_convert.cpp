/*
 * Picks one channel per packet and averages its samples over spans of ratio input samples. The
 * unfinished span stays in AudioReduction, so one object must serve consecutive packets of a
 * stream.
 */
#include "platform/audio_convert.h"

#include <algorithm>
#include <cmath>

#include "platform/audio_capture.h"

namespace tidemere {
namespace {

void push_sample(AudioReduction& r, double value, std::vector<int16_t>& out) {
  double weight = 1.0;
  while (weight > 0) {
    // A sample across a span's end is split: at 44100 Hz the ratio is 2.75625, so the third sample
    // gives 0.75625 to the first output and the rest to the next.
    const double take = std::min(weight, r.ratio - r.filled);
    r.accumulator += value * take;
    r.filled += take;
    weight -= take;
    // The tolerance closes a span that rounding left a hair short.
    if (r.filled >= r.ratio - 1e-9) {
      const double mean = std::clamp(r.accumulator / r.ratio, -1.0, 1.0);
      out.push_back(static_cast<int16_t>(std::lround(mean * 32767.0)));
      r.accumulator = 0;
      r.filled = 0;
    }
  }
}

}  // namespace

AudioReduction make_audio_reduction(double input_rate) {
  AudioReduction r;
  r.ratio = input_rate / audio_rate;
  return r;
}

int loudest_channel(const float* interleaved, int frames, int channels) {
  if (channels < 2) return 0;
  int best = 0;
  // Below any possible sum, so an all-zero packet still selects channel 0.
  double best_energy = -1;
  for (int c = 0; c < channels; ++c) {
    double energy = 0;
    for (int f = 0; f < frames; f += 4) {
      const double v = interleaved[static_cast<size_t>(f) * channels + c];
      energy += v * v;
    }
    if (energy > best_energy) {
      best_energy = energy;
      best = c;
    }
  }
  return best;
}

void reduce_packet(AudioReduction& r, const float* interleaved, int frames, int channels, bool silent,
                   std::vector<int16_t>& out) {
  const int channel = silent ? 0 : loudest_channel(interleaved, frames, channels);
  for (int f = 0; f < frames; ++f) {
    push_sample(r, silent ? 0.0 : interleaved[static_cast<size_t>(f) * channels + channel], out);
  }
}

}  // namespace tidemere
