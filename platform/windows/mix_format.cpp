/*
 * Decides whether a capture format can be read as floats or 16-bit integers, and converts packets
 * of the second kind to floats. The conversion checks nothing itself, so it must be given only
 * packets whose format was judged pcm16.
 */
#include "platform/windows/mix_format.h"

#include <ks.h>
#include <ksmedia.h>

#include <cstring>

#include "platform/audio_capture.h"

namespace tidemere {

MixSamples mix_samples(const WAVEFORMATEX& format) {
  if (format.nChannels < 1 || format.nChannels > 32 || format.nSamplesPerSec < static_cast<DWORD>(audio_rate)) {
    return MixSamples::unusable;
  }
  bool is_float = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
  bool is_pcm = format.wFormatTag == WAVE_FORMAT_PCM;
  if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    if (format.cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) return MixSamples::unusable;
    const GUID& subtype = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat;
    is_float = IsEqualGUID(subtype, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    is_pcm = IsEqualGUID(subtype, KSDATAFORMAT_SUBTYPE_PCM);
  }
  const int bytes = is_float ? 4 : is_pcm ? 2 : 0;
  // Stereo floats need 32 bits and 8-byte blocks. Integer PCM of 24 or 32 bits still gets bytes =
  // 2 and so fails here.
  if (bytes == 0 || format.wBitsPerSample != 8 * bytes || format.nBlockAlign != bytes * format.nChannels) {
    return MixSamples::unusable;
  }
  return is_float ? MixSamples::float32 : MixSamples::pcm16;
}

void widen_pcm16(const BYTE* data, uint32_t frames, int channels, std::vector<float>& out) {
  const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
  out.resize(count);
  for (size_t i = 0; i < count; ++i) {
    int16_t sample;
    // Copying the bytes puts no alignment demand on the packet.
    std::memcpy(&sample, data + 2 * i, 2);
    // -32768 gives exactly -1, while 32767 gives just under 1.
    out[i] = static_cast<float>(sample) / 32768.0f;
  }
}

}  // namespace tidemere
