#include "render/pack_upload.h"

#include "platform/error.h"
#include "render/texture_payload.h"

namespace tidemere {

void make_immutable_buffer(const std::vector<uint8_t>& bytes, bool index, const char* failure, gpu::Buffer& out) {
  if (bytes.empty()) fail(failure);
  gpu::BufferDesc desc;
  desc.type = index ? gpu::BufferType::Index : gpu::BufferType::Vertex;
  desc.usage = gpu::Usage::Immutable;
  desc.size = bytes.size();
  desc.data = {bytes.data(), bytes.size()};
  out = gpu::make_buffer(desc);
  if (gpu::query_buffer_state(out) != gpu::ResourceState::Valid) fail(failure);
}

uint32_t storable_mip_count(uint32_t width, uint32_t height, uint32_t mip_count) {
  uint32_t levels = 1;
  for (uint32_t size = width > height ? width : height; size > 1; size >>= 1) ++levels;
  return mip_count < levels ? mip_count : levels;
}

bool make_texture(const ImageUpload& upload, gpu::Image& image, gpu::View& view) {
  // A chain may carry more levels than its size has (a 1 x 1 texture with
  // three levels is a valid pack); a GPU image cannot hold them, and they add
  // nothing below the 1 x 1 level, so only the levels the size has go up.
  const uint32_t mip_count = storable_mip_count(upload.width, upload.height, upload.mip_count);
  gpu::ImageDesc desc;
  desc.width = int(upload.width);
  desc.height = int(upload.height);
  desc.mip_levels = int(mip_count);
  desc.format = upload.format;
  desc.label = upload.label;
  size_t offset = 0;
  const std::vector<uint8_t>& bytes = *upload.bytes;
  if (mip_count > uint32_t(gpu::max_mip_levels)) return false;
  for (uint32_t level = 0; level < mip_count; ++level) {
    const size_t size = gpu::mip_level_size(upload.format, int(mip_extent(upload.width, level)),
                                            int(mip_extent(upload.height, level)));
    if (offset + size > bytes.size()) return false;
    desc.mips[level] = {bytes.data() + offset, size};
    offset += size;
  }
  image = gpu::make_image(desc);
  if (gpu::query_image_state(image) != gpu::ResourceState::Valid) return false;
  gpu::ViewDesc view_desc;
  view_desc.kind = gpu::ViewKind::Texture;
  view_desc.image = image;
  view_desc.label = upload.label;
  view = gpu::make_view(view_desc);
  return gpu::query_view_state(view) == gpu::ResourceState::Valid;
}

}  // namespace tidemere
