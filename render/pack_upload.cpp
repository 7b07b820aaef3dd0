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

bool make_texture(const ImageUpload& upload, gpu::Image& image, gpu::View& view) {
  gpu::ImageDesc desc;
  desc.width = int(upload.width);
  desc.height = int(upload.height);
  desc.mip_levels = int(upload.mip_count);
  desc.format = upload.format;
  desc.label = upload.label;
  size_t offset = 0;
  const std::vector<uint8_t>& bytes = *upload.bytes;
  if (upload.mip_count > uint32_t(gpu::max_mip_levels)) return false;
  for (uint32_t level = 0; level < upload.mip_count; ++level) {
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
