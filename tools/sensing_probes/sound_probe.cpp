// sound_probe FILE.wav: the clap and knock detector over a recording,
// converted the way a capture device's sound reaches it (the loudest channel
// of each 10 ms packet, averaged down to 16 kHz). One line per sound:
// "<seconds> clap" or "<seconds> knock".
#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "platform/audio_capture.h"
#include "platform/audio_convert.h"
#include "sensing/onset_detector.h"
#include "tools/sensing_probes/wav_file.h"

int main(int argc, char** argv) {
  using namespace tidemere;
  if (argc != 2) {
    std::fprintf(stderr, "usage: sound_probe FILE.wav\n");
    return 1;
  }
  try {
    const WavSound sound = read_wav(argv[1]);
    AudioReduction reduction = make_audio_reduction(sound.rate);
    OnsetDetector detector;
    std::vector<int16_t> pending;
    const size_t frames = sound.samples.size() / sound.channels;
    const size_t packet = std::max<size_t>(1, static_cast<size_t>(sound.rate) / 100);
    size_t detected = 0;  // 16 kHz samples run through the detector
    for (size_t at = 0; at < frames; at += packet) {
      const int n = static_cast<int>(std::min(packet, frames - at));
      reduce_packet(reduction, sound.samples.data() + at * sound.channels, n, sound.channels, false, pending);
      size_t used = 0;
      for (; pending.size() - used >= 160; used += 160) {
        const int kind = detect(detector, pending.data() + used, 160);
        detected += 160;
        if (kind != 0)
          std::printf("%.3f %s\n", static_cast<double>(detected) / audio_rate, kind == onset_clap ? "clap" : "knock");
      }
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sound_probe: %s\n", error.what());
    return 1;
  }
}
