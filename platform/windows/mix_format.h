// The shared-mode engine's mix format, judged for capture: which sample
// layout a packet has, and the 16-bit packets widened to the floats the
// reduction to 16 kHz takes. Formats outside these (24-bit PCM, 8-bit,
// doubles, too few samples a second) are captured through waveIn instead.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <vector>

namespace tidemere {

enum class MixSamples { unusable, float32, pcm16 };

// 32-bit IEEE floats or 16-bit PCM (plain or extensible), 1 to 32 channels,
// at least 16000 frames a second, with a block of one sample per channel.
// An extensible format whose extension is too short to hold its sub-type
// is refused.
MixSamples mix_samples(const WAVEFORMATEX& format);

// One packet of `frames` interleaved frames as floats in -1..1 (16-bit
// samples divided by 32768), replacing the contents of `out`.
void widen_pcm16(const BYTE* data, uint32_t frames, int channels, std::vector<float>& out);

}  // namespace tidemere
