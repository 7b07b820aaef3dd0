// Small helpers that turn decoded pack data into immutable GPU objects and
// check their state at once, as every pack upload does.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/gpu.h"

namespace tidemere {

// An immutable vertex or index buffer of the bytes; an empty or rejected
// buffer fails with the given message. The handle is returned through out
// before the check so the caller can destroy a failed buffer.
void make_immutable_buffer(const std::vector<uint8_t>& bytes, bool index, const char* failure, gpu::Buffer& out);

struct ImageUpload {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mip_count = 1;
  gpu::PixelFormat format = gpu::PixelFormat::RGBA8;
  const std::vector<uint8_t>* bytes = nullptr;  // all levels, largest first, tightly packed
  const char* label = nullptr;
};

// The number of levels an image of this size can hold, at most mip_count.
uint32_t storable_mip_count(uint32_t width, uint32_t height, uint32_t mip_count);

// Creates the image with each level pointing into bytes, and its texture
// view. Returns false (handles set, maybe failed) when the image or view is
// not valid; the caller raises its own message.
bool make_texture(const ImageUpload& upload, gpu::Image& image, gpu::View& view);

}  // namespace tidemere
