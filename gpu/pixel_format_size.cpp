// Byte sizes of image levels, shared by every backend and by the pack readers.
#include "gpu/gpu.h"

namespace gpu {

size_t mip_level_size(PixelFormat format, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
  switch (format) {
    case PixelFormat::R8: return w * h;
    case PixelFormat::Default:
    case PixelFormat::RGBA8:
    case PixelFormat::BGRA8:
    case PixelFormat::Depth:
    case PixelFormat::DepthStencil: return w * h * 4;
    case PixelFormat::RGBA16F: return w * h * 8;
    case PixelFormat::BC1: return blocks * 8;
    case PixelFormat::BC3: return blocks * 16;
    case PixelFormat::None: return 0;
  }
  return 0;
}

}  // namespace gpu
