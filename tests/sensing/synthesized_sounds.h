// Sounds made for the tests, so no recording is committed: a hand clap (an
// impact of noise and two softer bursts within 5 ms, band-passed to about
// 0.6-3 kHz, dying away within about 40 ms),
// a knock on a wooden desk (a short click exciting low body modes near 170,
// 390 and 900 Hz that ring for a few tens of milliseconds), gentle music
// (legato piano-like notes with soft attacks) and steady hiss. Samples are
// mono floats in -1..1 at any rate; write_wav stores them in the common
// WAV sample formats.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tidemere::testing_support {

struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
  float next() {  // uniform in -1..1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
  }
};

inline constexpr double pi = 3.14159265358979323846;

// One-pole filters, run in place.
inline void low_pass(std::vector<float>& s, double rate, double cutoff) {
  const float a = static_cast<float>(1.0 - std::exp(-2.0 * pi * cutoff / rate));
  float y = 0;
  for (float& v : s) v = y += (v - y) * a;
}
inline void high_pass(std::vector<float>& s, double rate, double cutoff) {
  std::vector<float> low = s;
  low_pass(low, rate, cutoff);
  for (size_t i = 0; i < s.size(); ++i) s[i] -= low[i];
}

inline std::vector<float> clap(int rate, uint32_t seed = 7, float gain = 0.6f) {
  std::vector<float> s(static_cast<size_t>(rate * 0.09));
  Noise noise(seed);
  // The palms' impact, then air pressed out between them in two more bursts.
  const double bursts[][3] = {{0.0, 0.012, 1.0}, {0.002, 0.010, 0.5}, {0.005, 0.012, 0.4}};  // start, decay, weight
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double envelope = 0;
    for (const auto& b : bursts) {
      const double u = t - b[0];
      if (u >= 0) envelope += b[2] * std::min(1.0, u / 0.0002) * std::exp(-u / b[1]);
    }
    s[i] = static_cast<float>(envelope) * noise.next();
  }
  // Most of a clap's sound lies between about 0.6 and 3 kHz.
  high_pass(s, rate, 600);
  high_pass(s, rate, 600);
  low_pass(s, rate, 3000);
  low_pass(s, rate, 3000);
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  for (float& v : s) v *= gain / peak;
  return s;
}

inline std::vector<float> knock(int rate, float gain = 0.6f) {
  std::vector<float> s(static_cast<size_t>(rate * 0.15));
  Noise noise(99);
  const double modes[][3] = {{170, 0.030, 1.0}, {390, 0.018, 0.55}, {900, 0.008, 0.25}};  // Hz, decay s, weight
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double v = 0;
    for (const auto& m : modes) v += m[2] * std::exp(-t / m[1]) * std::sin(2 * pi * m[0] * t);
    if (t < 0.0015) v += 0.4 * noise.next() * (1 - t / 0.0015);  // the contact click
    s[i] = static_cast<float>(v * std::min(1.0, t / 0.0008));
  }
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  for (float& v : s) v *= gain / peak;
  return s;
}

inline std::vector<float> music(int rate, double seconds) {
  std::vector<float> s(static_cast<size_t>(rate * seconds));
  const double scale[] = {261.63, 293.66, 329.63, 349.23, 392.00, 440.00, 493.88, 523.25};
  const int tune[] = {0, 2, 4, 5, 4, 2, 0, 4, 7, 5, 4, 2, 1, 0, 3, 6};
  const double note = 0.36;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double v = 0;
    const int n = static_cast<int>(t / note);
    for (int k = std::max(0, n - 12); k <= n; ++k) {  // notes ring on under the next ones
      const double u = t - k * note;
      const double f = scale[tune[k % 16]];
      const double envelope = std::min(1.0, u / 0.04) * std::exp(-u / 0.5);
      v += envelope * (std::sin(2 * pi * f * t) + 0.4 * std::sin(4 * pi * f * t) + 0.15 * std::sin(6 * pi * f * t));
      // the bass under each bar
      if (k % 4 == 0) v += 0.6 * envelope * std::sin(pi * scale[tune[k % 16]] * t);
    }
    s[i] = static_cast<float>(0.12 * v);
  }
  return s;
}

inline std::vector<float> hiss(int rate, double seconds, float level = 0.08f) {
  std::vector<float> s(static_cast<size_t>(rate * seconds));
  Noise noise(1234);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    s[i] = level * noise.next() * static_cast<float>(std::min(1.0, t / 0.05));
  }
  low_pass(s, rate, 5000);
  return s;
}

// Mixes `sound` into `track` at `seconds`.
inline void place(std::vector<float>& track, const std::vector<float>& sound, int rate, double seconds) {
  const size_t at = static_cast<size_t>(seconds * rate);
  if (track.size() < at + sound.size()) track.resize(at + sound.size());
  for (size_t i = 0; i < sound.size(); ++i) track[at + i] += sound[i];
}

enum class WavFormat { pcm8, pcm16, pcm24, pcm32, float32, float64 };

// Writes interleaved frames; `extensible` uses the WAVE_FORMAT_EXTENSIBLE header.
inline void write_wav(const std::string& path, const std::vector<float>& interleaved, int rate, int channels,
                      WavFormat format, bool extensible = false) {
  const bool is_float = format == WavFormat::float32 || format == WavFormat::float64;
  const int bits = format == WavFormat::pcm8      ? 8
                   : format == WavFormat::pcm16   ? 16
                   : format == WavFormat::pcm24   ? 24
                   : format == WavFormat::float64 ? 64
                                                  : 32;
  std::string data;
  for (float v : interleaved) {
    const double c = std::fmax(-1.0, std::fmin(1.0, v));
    if (is_float) {
      char bytes[8];
      if (bits == 32) {
        const float f = static_cast<float>(c);
        std::memcpy(bytes, &f, 4);
      } else {
        std::memcpy(bytes, &c, 8);
      }
      data.append(bytes, bits / 8);
    } else if (bits == 8) {
      data.push_back(static_cast<char>(static_cast<int>(std::lround(c * 127)) + 128));
    } else {
      const int64_t q = std::llround(c * ((int64_t{1} << (bits - 1)) - 1));
      for (int b = 0; b < bits / 8; ++b) data.push_back(static_cast<char>((q >> (8 * b)) & 0xff));
    }
  }
  const auto u16 = [](std::string& o, uint32_t v) {
    o.push_back(char(v & 0xff));
    o.push_back(char(v >> 8 & 0xff));
  };
  const auto u32 = [&](std::string& o, uint32_t v) {
    u16(o, v & 0xffff);
    u16(o, v >> 16);
  };
  std::string fmt;
  const uint32_t align = static_cast<uint32_t>(channels * bits / 8);
  u16(fmt, extensible ? 0xfffe : (is_float ? 3 : 1));
  u16(fmt, static_cast<uint32_t>(channels));
  u32(fmt, static_cast<uint32_t>(rate));
  u32(fmt, static_cast<uint32_t>(rate) * align);
  u16(fmt, align);
  u16(fmt, static_cast<uint32_t>(bits));
  if (extensible) {
    u16(fmt, 22);
    u16(fmt, static_cast<uint32_t>(bits));
    u32(fmt, 0);  // channel mask
    u16(fmt, is_float ? 3 : 1);
    fmt.append("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
  }
  std::string file = "RIFF";
  u32(file, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
  file += "WAVEfmt ";
  u32(file, static_cast<uint32_t>(fmt.size()));
  file += fmt;
  file += "data";
  u32(file, static_cast<uint32_t>(data.size()));
  file += data;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
}

}  // namespace tidemere::testing_support
