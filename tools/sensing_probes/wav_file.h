// A WAV file's sound as interleaved float samples in -1..1: PCM of 8, 16, 24
// or 32 bits, IEEE float of 32 or 64 bits, plain or extensible headers.
#pragma once

#include <string>
#include <vector>

namespace tidemere {

struct WavSound {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved frames
};

// Throws tidemere::Error with a one-line reason when the file cannot be
// read or is not a WAV file this reader understands.
WavSound read_wav(const std::string& path);

}  // namespace tidemere
