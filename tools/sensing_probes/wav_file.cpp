/*
 * Loads a whole WAV file into memory and walks its chunks in order, turning the first data chunk
 * into interleaved floats. The format chunk has to come earlier, because its sample width, channel
 * count and alignment decide how the data bytes are cut up. Chunks of other kinds are stepped
 * over.
 */
#include "tools/sensing_probes/wav_file.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/error.h"

namespace tidemere {
namespace {

// The top byte is widened to unsigned first, since shifting a value of 128 or more left by 24
// would not fit a signed int.
uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

float sample_at(const uint8_t* p, bool is_float, int bits) {
  if (is_float) {
    if (bits == 32) {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    double v;
    std::memcpy(&v, p, 8);
    return static_cast<float>(v);
  }
  switch (bits) {
    // 8-bit samples are unsigned with silence at 128, so 0 gives -1 and 192 gives 0.5.
    case 8: return (p[0] - 128) / 128.0f;
    case 16: return static_cast<int16_t>(u16(p)) / 32768.0f;
    case 24:
      // The three bytes go into the top of a 32-bit word so that their sign bit becomes its sign
      // bit: ff ff ff becomes -256, which scales to -1/8388608.
      return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                                     static_cast<uint32_t>(p[1]) << 16 |
                                                     static_cast<uint32_t>(p[2]) << 24)) /
             2147483648.0f;
    default: return static_cast<float>(static_cast<int32_t>(u32(p))) / 2147483648.0f;
  }
}

}  // namespace

WavSound read_wav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    fail("not a WAV file: " + path);
  }
  bool have_format = false, is_float = false;
  int bits = 0, channels = 0, rate = 0, align = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint8_t* chunk = bytes.data() + at;
    const uint32_t size = u32(chunk + 4);
    const uint8_t* body = chunk + 8;
    // The loop condition keeps at + 8 within the file, so this subtraction cannot wrap.
    if (size > bytes.size() - at - 8) fail("truncated WAV chunk");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) fail("WAV format chunk too short");
      uint16_t tag = u16(body);
      channels = u16(body + 2);
      rate = static_cast<int>(u32(body + 4));
      align = u16(body + 12);
      bits = u16(body + 14);
      if (tag == 0xfffe) {
        if (size < 40 || u16(body + 16) < 22) fail("WAV extensible header too short");
        tag = u16(body + 24);  // the first two bytes of the sub-format GUID
      }
      if (tag != 1 && tag != 3) fail("unsupported WAV sample format");
      is_float = tag == 3;
      const bool bits_ok =
          is_float ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      // The exact alignment match keeps the divisor below nonzero and every sample read inside the
      // chunk.
      if (!bits_ok || channels < 1 || channels > 32 || rate < 1000 || rate > 768000 || align != channels * bits / 8) {
        fail("unsupported WAV sample format");
      }
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) fail("WAV data before its format");
      WavSound sound;
      sound.rate = rate;
      sound.channels = channels;
      const int width = bits / 8;
      // Rounds down, dropping a partial last frame: 10 bytes at alignment 4 give 2 frames.
      const size_t frames = size / align;
      sound.samples.resize(frames * channels);
      for (size_t i = 0; i < frames * channels; ++i) sound.samples[i] = sample_at(body + i * width, is_float, bits);
      return sound;
    }
    // Chunks are padded to even length, so a size of 5 advances 14 bytes.
    at += 8 + size + (size & 1);
  }
  fail(have_format ? "WAV file without data" : "WAV file without format");
}

}  // namespace tidemere
