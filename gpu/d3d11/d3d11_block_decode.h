// CPU decoding of BC1 / BC3 blocks into RGBA8 texels (top row first).
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/gpu.h"

namespace gpu::d3d11 {

// blocks holds ceil(width / 4) x ceil(height / 4) blocks of the format, row
// by row; the texels of the partial blocks beyond the image are dropped.
std::vector<uint8_t> decode_blocks(PixelFormat format, const uint8_t* blocks, int width, int height);

}  // namespace gpu::d3d11
