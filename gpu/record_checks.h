// What both backends decide the same way about their own records: taking a
// pool slot, whether a view's mip range fits its image, which views a pass
// draws into, whether a pipeline reads through bindings at all and whether
// everything the bindings name is alive and of the right kind. Templates
// over a backend's device and records, which share these field names; the
// work with the graphics API itself stays in each backend.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "gpu/gpu.h"

namespace gpu {

// Formats a message and hands it to the logger, or to standard error when
// there is none.
void write_log(LogFunc logger, void* logger_user, const char* format, va_list args);

// A fresh slot of the pool, or 0 after logging "<what> pool exhausted".
template <class Pool, class Log>
uint32_t allocate_slot(Pool& pool, const char* what, Log log) {
  const uint32_t id = pool.allocate();
  if (!id) log("%s pool exhausted", what);
  return id;
}

// Default resolves to RGBA8 for images.
inline PixelFormat resolve_image_format(PixelFormat format) {
  return format == PixelFormat::Default ? PixelFormat::RGBA8 : format;
}

// Bytes one vertex attribute of the format takes.
inline int vertex_format_size(VertexFormat format) {
  switch (format) {
    case VertexFormat::Float: return 4;
    case VertexFormat::Float2: return 8;
    case VertexFormat::Float3: return 12;
    case VertexFormat::Float4: return 16;
    case VertexFormat::Byte4N:
    case VertexFormat::UByte4N: return 4;
    case VertexFormat::Invalid: return 0;
  }
  return 0;
}

// A buffer record's type, usage and size from its description, defaults
// filled in; false when the size (at most `largest` bytes) or the data do not
// fit the usage (an immutable buffer takes all its data at once).
template <class BufferRecord>
bool describe_buffer(BufferRecord& b, const BufferDesc& desc, size_t largest) {
  b.type = desc.type == BufferType::Default ? BufferType::Vertex : desc.type;
  b.usage = desc.usage == Usage::Default ? Usage::Immutable : desc.usage;
  b.size = desc.size ? desc.size : desc.data.size;
  const bool has_data = desc.data.ptr && desc.data.size > 0;
  if (b.size == 0 || b.size > largest || (has_data && desc.data.size > b.size)) return false;
  return b.usage != Usage::Immutable || (has_data && desc.data.size == b.size);
}

// An image record's format, size, levels, samples and role from its
// description, defaults filled in.
template <class ImageRecord>
void describe_image(ImageRecord& image, const ImageDesc& desc) {
  image.format = resolve_image_format(desc.format);
  image.width = desc.width;
  image.height = desc.height;
  image.mip_levels = desc.mip_levels > 0 ? desc.mip_levels : 1;
  image.sample_count = desc.sample_count > 0 ? desc.sample_count : 1;
  image.render_target = desc.render_target;
}

// Why a view cannot cover its image's levels (null image: the image is not
// valid), or null when the range fits.
template <class ImageRecord>
const char* view_range_problem(const ViewDesc& desc, const ImageRecord* image) {
  if (!image) return "its image is not valid";
  if (desc.base_mip < 0 || desc.base_mip >= image->mip_levels || desc.mip_count < 0 ||
      desc.base_mip + desc.mip_count > image->mip_levels)
    return "mip range outside the image";
  return nullptr;
}

// The levels a valid view covers: all from its base when it names none.
template <class ImageRecord>
int view_mip_count(const ViewDesc& desc, const ImageRecord& image) {
  return desc.mip_count > 0 ? desc.mip_count : image.mip_levels - desc.base_mip;
}

// The width and height of an image's level.
template <class ImageRecord>
bool level_is(const ImageRecord& image, int level, int width, int height) {
  return std::max(1, image.width >> level) == width && std::max(1, image.height >> level) == height;
}

// The size and sample count all attachments of a pass share; the first one
// fitted sets them (width 0: none yet).
struct PassExtent {
  int width = 0;
  int height = 0;
  int samples = 0;

  template <class ImageRecord>
  bool fits(const ImageRecord& image, int level) {
    if (width == 0) {
      width = std::max(1, image.width >> level);
      height = std::max(1, image.height >> level);
      samples = image.sample_count;
    }
    return level_is(image, level, width, height) && image.sample_count == samples;
  }
};

// A pass that names no view at all draws into the swap chain's views.
inline Attachments pass_attachments(const Pass& pass) {
  const Attachments& a = pass.attachments;
  bool any = a.depth_stencil.id != 0;
  for (int i = 0; i < max_color_attachments; ++i) any = any || a.colors[i].id || a.resolves[i].id;
  if (any) return a;
  Attachments swapchain;
  swapchain.colors[0] = pass.swapchain.color_view;
  swapchain.resolves[0] = pass.swapchain.resolve_view;
  swapchain.depth_stencil = pass.swapchain.depth_stencil_view;
  return swapchain;
}

// The image behind a live view of the given kind, or null.
template <class Device>
auto* view_image(Device& d, uint32_t view_id, ViewKind kind) {
  const auto* view = d.views.valid(view_id);
  return view && view->kind == kind ? d.images.valid(view->image_id) : nullptr;
}

// A pipeline that reads no buffers and no textures is ready to draw without
// bindings.
template <class PipelineRecord, class ShaderRecord>
bool reads_bindings(const PipelineRecord& p, const ShaderRecord& shader) {
  bool reads = p.index_type != IndexType::None || !shader.pairs.empty();
  for (bool used : p.buffer_used) reads = reads || used;
  return reads;
}

// True when every resource the pipeline reads through the bindings is alive
// and of the right kind.
template <class Device, class PipelineRecord, class ShaderRecord>
bool bindings_usable(Device& d, const PipelineRecord& p, const ShaderRecord& shader, const Bindings& b) {
  for (int i = 0; i < max_vertex_buffers; ++i) {
    if (!p.buffer_used[i]) continue;
    const auto* buffer = d.buffers.valid(b.vertex_buffers[i].id);
    if (!buffer || buffer->type != BufferType::Vertex || b.vertex_buffer_offsets[i] < 0) return false;
  }
  if (p.index_type != IndexType::None) {
    const auto* buffer = d.buffers.valid(b.index_buffer.id);
    if (!buffer || buffer->type != BufferType::Index || b.index_buffer_offset < 0) return false;
  }
  for (const auto& pair : shader.pairs) {
    if (!view_image(d, b.views[pair.texture_slot].id, ViewKind::Texture)) return false;
    if (!d.samplers.valid(b.samplers[pair.sampler_slot].id)) return false;
  }
  return true;
}

}  // namespace gpu
