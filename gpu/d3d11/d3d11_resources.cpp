// Buffers, images, views and samplers of the Direct3D 11 backend, and image
// read-back through a staging texture.
#include <algorithm>
#include <cstring>

#include "gpu/d3d11/d3d11.h"
#include "gpu/d3d11/d3d11_backend.h"
#include "gpu/d3d11/d3d11_block_decode.h"

namespace gpu::d3d11 {

namespace {

// Counts the levels of a full mip chain by halving the longer side until it reaches 1. A 5x3 image
// gives 5, 2, 1, so the result is 3.
int max_mip_count(int width, int height) {
  int levels = 1;
  for (int size = std::max(width, height); size > 1; size >>= 1) ++levels;
  return levels;
}

// Bytes in one tightly packed row of texels, or in one row of 4x4 blocks for the BC formats. A BC1
// level 10 texels wide needs (10 + 3) / 4 = 3 blocks, so 24 bytes; a level 2 texels wide still
// takes one whole block, 8 bytes.
UINT row_pitch(PixelFormat format, int width) {
  const UINT w = static_cast<UINT>(width);
  switch (format) {
    case PixelFormat::BC1: return (w + 3) / 4 * 8;
    case PixelFormat::BC3: return (w + 3) / 4 * 16;
    case PixelFormat::R8: return w;
    default: return w * 4;
  }
}

// The call can succeed and still report zero quality levels, which is how Direct3D says that the
// format cannot be used with this sample count, so both results are tested.
bool sample_count_supported(DXGI_FORMAT format, int samples) {
  UINT levels = 0;
  return SUCCEEDED(device().device->CheckMultisampleQualityLevels(format, static_cast<UINT>(samples), &levels)) &&
         levels > 0;
}

}  // namespace

// ---------------------------------------------------------------- buffers

Buffer make_buffer(const BufferDesc& desc) {
  Device& d = device();
  if (!d.valid) return {};
  // When no slot can be had the caller gets an empty handle. From here on a failure returns the
  // slot's id in the Failed state, so the handle must still be destroyed to give the slot back.
  const uint32_t id = allocate_slot(d.buffers, "buffer", log);
  if (!id) return {};
  auto* slot = d.buffers.slot(id);
  BufferRecord& b = slot->item;
  // 0xFFFFFFFF is the largest value that the 32-bit ByteWidth field below can hold.
  if (!describe_buffer(b, desc, 0xFFFFFFFFu)) {
    log("buffer '%s': size or data do not fit its usage", label_of(desc.label));
    slot->state = ResourceState::Failed;
    return {id};
  }
  D3D11_BUFFER_DESC bd{};
  bd.ByteWidth = static_cast<UINT>(b.size);
  // Immutable buffers must receive their contents at creation and cannot be mapped later. The
  // others are dynamic, which requires CPU write access and lets update_buffer map them with
  // discard.
  bd.Usage = b.usage == Usage::Immutable ? D3D11_USAGE_IMMUTABLE : D3D11_USAGE_DYNAMIC;
  bd.BindFlags = b.type == BufferType::Index ? D3D11_BIND_INDEX_BUFFER : D3D11_BIND_VERTEX_BUFFER;
  bd.CPUAccessFlags = b.usage == Usage::Immutable ? 0 : D3D11_CPU_ACCESS_WRITE;
  D3D11_SUBRESOURCE_DATA initial{desc.data.ptr, 0, 0};
  // A dynamic buffer's first contents are written like any later update.
  HRESULT hr = d.device->CreateBuffer(&bd, b.usage == Usage::Immutable ? &initial : nullptr, &b.buffer);
  // The result of this first write replaces hr, so a buffer that was created but could not be
  // filled ends up Failed. Its Direct3D object stays in the record until destroy_buffer releases
  // it.
  if (SUCCEEDED(hr) && b.usage != Usage::Immutable && desc.data.ptr && desc.data.size > 0) {
    D3D11_MAPPED_SUBRESOURCE mapped{};
    hr = d.context->Map(b.buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
    if (SUCCEEDED(hr)) {
      std::memcpy(mapped.pData, desc.data.ptr, desc.data.size);
      d.context->Unmap(b.buffer, 0);
    }
  }
  if (FAILED(hr)) log("buffer '%s': Direct3D error 0x%08lx", label_of(desc.label), static_cast<unsigned long>(hr));
  slot->state = SUCCEEDED(hr) ? ResourceState::Valid : ResourceState::Failed;
  return {id};
}

void update_buffer(Buffer buffer, Range data) {
  Device& d = device();
  BufferRecord* b = d.buffers.valid(buffer.id);
  if (!b) return;
  // Data shorter than the buffer is accepted, but the discard below leaves the bytes past
  // data.size undefined. After a short update, draws must read no further than what was just
  // written.
  if (b->usage == Usage::Immutable || !data.ptr || data.size == 0 || data.size > b->size) {
    log("update_buffer: the buffer is immutable or the data does not fit");
    return;
  }
  // Discarding gives the driver fresh storage, so draws still reading the
  // old contents are not waited for.
  D3D11_MAPPED_SUBRESOURCE mapped{};
  if (FAILED(d.context->Map(b->buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
    log("update_buffer: the buffer cannot be mapped");
    return;
  }
  std::memcpy(mapped.pData, data.ptr, data.size);
  d.context->Unmap(b->buffer, 0);
}

void destroy_buffer(Buffer buffer) {
  Device& d = device();
  // Looks the slot up with slot() rather than valid(), because a buffer in the Failed state also
  // occupies a slot and may hold a Direct3D object.
  if (auto* slot = d.buffers.slot(buffer.id)) {
    release(slot->item.buffer);
    d.buffers.release(buffer.id);
  }
}

// ---------------------------------------------------------------- images

Image make_image(const ImageDesc& desc) {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.images, "image", log);
  if (!id) return {};
  auto* slot = d.images.slot(id);
  ImageRecord& image = slot->item;
  describe_image(image, desc);
  const D3dFormat f = d3d_format(image.format);

  // The first rule that matches supplies the message. The order matters: the format is checked
  // before its other properties are used, and the size before the mip count is derived from it.
  const char* problem = nullptr;
  if (f.texture == DXGI_FORMAT_UNKNOWN)
    problem = "unsupported pixel format";
  else if (image.width <= 0 || image.height <= 0 || image.width > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION ||
           image.height > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION)
    problem = "empty size";
  else if (image.mip_levels > max_mip_levels || image.mip_levels > max_mip_count(image.width, image.height))
    problem = "too many mip levels";
  else if (f.compressed && (image.render_target || image.sample_count > 1))
    problem = "compressed images are sample-only";
  else if (image.sample_count > 1 &&
           (!image.render_target || image.mip_levels > 1 ||
            !sample_count_supported(f.depth ? f.attachment : f.texture, image.sample_count)))
    problem = "multisampled images are single-level render targets";
  else if (f.depth && !image.render_target)
    problem = "depth images must be render targets";
  // Runs only when the level count has passed the limits above, so the index into desc.mips stays
  // below max_mip_levels.
  for (int level = 0; !problem && level < image.mip_levels; ++level) {
    const Range& data = desc.mips[level];
    // Sides are halved per level and held at 1: a 10x6 image has levels of 10x6, 5x3, 2x1 and 1x1,
    // where 6 >> 3 would otherwise give 0. A level without data is allowed and skips the size
    // check.
    const size_t expected =
        mip_level_size(image.format, std::max(1, image.width >> level), std::max(1, image.height >> level));
    if (data.ptr && data.size != expected) problem = "a mip level's data has the wrong size";
  }
  if (problem) {
    log("image '%s': %s", label_of(desc.label), problem);
    slot->state = ResourceState::Failed;
    return {id};
  }

  // Direct3D holds blocks only when the top level is whole blocks; other
  // block-compressed images are decoded and kept as RGBA8 texels.
  const bool decode = f.compressed && (image.width % 4 != 0 || image.height % 4 != 0);
  // create_view reads this flag to choose a matching view format, since image.format keeps its BC
  // value. Only the top level decides: 12x8 stays compressed although its next level is 6x4, while
  // 10x8 is decoded at all levels.
  image.decoded = decode;
  D3D11_TEXTURE2D_DESC td{};
  td.Width = static_cast<UINT>(image.width);
  td.Height = static_cast<UINT>(image.height);
  td.MipLevels = static_cast<UINT>(image.mip_levels);
  td.ArraySize = 1;
  td.Format = decode ? DXGI_FORMAT_R8G8B8A8_UNORM : f.texture;
  td.SampleDesc.Count = static_cast<UINT>(image.sample_count);
  // Default usage lets the GPU write the texture and still accepts the UpdateSubresource calls
  // below.
  td.Usage = D3D11_USAGE_DEFAULT;
  if (f.depth) {
    // A single-sampled depth image may also be sampled (its raw depth).
    td.BindFlags = D3D11_BIND_DEPTH_STENCIL | (image.sample_count == 1 ? D3D11_BIND_SHADER_RESOURCE : 0);
  } else {
    // Multisampled images get no shader-resource binding, in step with create_view, which refuses
    // to make a Texture view of them.
    td.BindFlags = (image.sample_count == 1 ? D3D11_BIND_SHADER_RESOURCE : 0) |
                   (image.render_target ? D3D11_BIND_RENDER_TARGET : 0);
  }
  // Created without initial data because Direct3D would want an entry for each level, while here
  // some levels may come without. Those keep undefined contents until something is drawn or copied
  // into them.
  HRESULT hr = d.device->CreateTexture2D(&td, nullptr, &image.texture);
  if (SUCCEEDED(hr)) {
    for (int level = 0; level < image.mip_levels; ++level) {
      const Range& data = desc.mips[level];
      if (!data.ptr) continue;
      const int w = std::max(1, image.width >> level);
      if (decode) {
        const int h = std::max(1, image.height >> level);
        const std::vector<uint8_t> texels =
            decode_blocks(image.format, static_cast<const uint8_t*>(data.ptr), w, h);
        // With an array size of 1 the subresource index is simply the mip level. The decoded
        // texels are RGBA8, hence four bytes per texel in the row pitch.
        d.context->UpdateSubresource(image.texture, static_cast<UINT>(level), nullptr, texels.data(),
                                     static_cast<UINT>(w) * 4, 0);
      } else {
        // The source rows are taken as tightly packed. For BC formats Direct3D expects the pitch
        // of a row of blocks, which is what row_pitch returns.
        d.context->UpdateSubresource(image.texture, static_cast<UINT>(level), nullptr, data.ptr,
                                     row_pitch(image.format, w), 0);
      }
    }
  } else {
    log("image '%s': Direct3D error 0x%08lx", label_of(desc.label), static_cast<unsigned long>(hr));
  }
  slot->state = SUCCEEDED(hr) ? ResourceState::Valid : ResourceState::Failed;
  return {id};
}

// Makes an image record around a texture created elsewhere, reading size, levels, samples and
// render-target use from its description. The pointer must really be an ID3D11Texture2D, as the
// cast from void* cannot check it.
Image wrap_texture(void* texture_pointer, const char* label) {
  Device& d = device();
  auto* texture = static_cast<ID3D11Texture2D*>(texture_pointer);
  if (!d.valid || !texture) return {};
  const uint32_t id = allocate_slot(d.images, "image", log);
  if (!id) return {};
  auto* slot = d.images.slot(id);
  D3D11_TEXTURE2D_DESC td{};
  texture->GetDesc(&td);
  ImageRecord& image = slot->item;
  image.width = static_cast<int>(td.Width);
  image.height = static_cast<int>(td.Height);
  image.mip_levels = static_cast<int>(td.MipLevels);
  image.sample_count = static_cast<int>(td.SampleDesc.Count);
  image.render_target = (td.BindFlags & D3D11_BIND_RENDER_TARGET) != 0;
  // The formats must match exactly, so sRGB and typeless variants of the same layouts are turned
  // down too.
  if (td.Format == DXGI_FORMAT_B8G8R8A8_UNORM) image.format = PixelFormat::BGRA8;
  else if (td.Format == DXGI_FORMAT_R8G8B8A8_UNORM) image.format = PixelFormat::RGBA8;
  else image.format = PixelFormat::None;
  if (image.format == PixelFormat::None || td.ArraySize != 1) {
    log("image '%s': the texture is not a plain BGRA8 or RGBA8 image", label_of(label));
    slot->state = ResourceState::Failed;
    return {id};
  }
  // The record takes its own reference, which destroy_image gives back, so the caller keeps and
  // must release the one it already had. The failure path above returns before this and leaves the
  // count unchanged.
  texture->AddRef();
  image.texture = texture;
  slot->state = ResourceState::Valid;
  return {id};
}

void destroy_image(Image image) {
  Device& d = device();
  if (auto* slot = d.images.slot(image.id)) {
    // Direct3D views hold their own reference on the texture, so its memory lasts until the views
    // made from it are released as well.
    release(slot->item.texture);
    d.images.release(image.id);
  }
}

// Copies the top mip level into out as tightly packed rows, top row first. Returns false without
// touching out while a pass is open, for depth, compressed or multisampled images, and when out is
// too small.
bool read_image(Image handle, void* out, size_t out_size) {
  Device& d = device();
  const ImageRecord* image = d.images.valid(handle.id);
  if (!image || !out || d.pass.active) return false;
  const D3dFormat f = d3d_format(image->format);
  if (!f.color || f.compressed || image->sample_count > 1) return false;
  const size_t needed = mip_level_size(image->format, image->width, image->height);
  if (out_size < needed) return false;
  D3D11_TEXTURE2D_DESC td{};
  // Starting from the image's own description keeps size and format equal, as the copy requires. A
  // staging texture may have no bind flags, and the misc flags are cleared because some of them
  // are not allowed on staging textures.
  image->texture->GetDesc(&td);
  td.MipLevels = 1;
  td.Usage = D3D11_USAGE_STAGING;
  td.BindFlags = 0;
  td.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  td.MiscFlags = 0;
  ID3D11Texture2D* staging = nullptr;
  if (FAILED(d.device->CreateTexture2D(&td, nullptr, &staging))) return false;
  // Copies subresource 0 alone. CopyResource would demand the same number of mip levels on both
  // sides, and the staging texture has just one.
  d.context->CopySubresourceRegion(staging, 0, 0, 0, 0, image->texture, 0, nullptr);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  // Mapping for read without the do-not-wait flag blocks until the GPU has finished the copy, so
  // this call stalls the caller.
  const bool ok = SUCCEEDED(d.context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped));
  if (ok) {
    // The driver may pad mapped rows, so source and target advance by different steps. For 100
    // RGBA8 texels a row is 400 bytes; with a mapped pitch of 512, row 2 is read at offset 1024
    // and written at 800.
    const size_t row = row_pitch(image->format, image->width);
    for (int y = 0; y < image->height; ++y)
      std::memcpy(static_cast<uint8_t*>(out) + row * static_cast<size_t>(y),
                  static_cast<const uint8_t*>(mapped.pData) + mapped.RowPitch * static_cast<size_t>(y), row);
    d.context->Unmap(staging, 0);
  }
  staging->Release();
  return ok;
}

// ---------------------------------------------------------------- views

namespace {

// Creates the Direct3D view a gpu view stands for; null problem on success.
const char* create_view(const ImageRecord& image, ViewRecord& view) {
  // Fills at most one of the view's three Direct3D pointers, chosen by view.kind. The kind,
  // base_mip and mip_count must already be set in the record.
  Device& d = device();
  const D3dFormat f = d3d_format(image.format);
  const bool multisampled = image.sample_count > 1;
  switch (view.kind) {
    case ViewKind::Texture: {
      if (multisampled) return "multisampled images cannot be sampled";
      D3D11_SHADER_RESOURCE_VIEW_DESC sd{};
      // A decoded image was stored as RGBA8, so a view in its nominal BC format would not match
      // the texture.
      sd.Format = image.decoded ? DXGI_FORMAT_R8G8B8A8_UNORM : f.shader_view;
      sd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
      sd.Texture2D.MostDetailedMip = static_cast<UINT>(view.base_mip);
      sd.Texture2D.MipLevels = static_cast<UINT>(view.mip_count);
      return SUCCEEDED(d.device->CreateShaderResourceView(image.texture, &sd, &view.texture)) ? nullptr
                                                                                               : "Direct3D refused it";
    }
    case ViewKind::ColorAttachment: {
      if (!image.render_target || !f.color) return "not a colour render target";
      D3D11_RENDER_TARGET_VIEW_DESC rd{};
      rd.Format = f.attachment;
      rd.ViewDimension = multisampled ? D3D11_RTV_DIMENSION_TEXTURE2DMS : D3D11_RTV_DIMENSION_TEXTURE2D;
      // Multisampled views have no mip field in their description; make_image allows such images a
      // single level only.
      if (!multisampled) rd.Texture2D.MipSlice = static_cast<UINT>(view.base_mip);
      return SUCCEEDED(d.device->CreateRenderTargetView(image.texture, &rd, &view.color)) ? nullptr
                                                                                          : "Direct3D refused it";
    }
    case ViewKind::ResolveAttachment:
      // Resolving copies into the image itself; no Direct3D view is needed.
      if (!image.render_target || !f.color || multisampled) return "not a single-sampled colour render target";
      // Success here leaves all three Direct3D pointers of the view unset, so a valid view does
      // not imply that one of them exists.
      return nullptr;
    case ViewKind::DepthStencilAttachment: {
      if (!image.render_target || !f.depth) return "not a depth render target";
      D3D11_DEPTH_STENCIL_VIEW_DESC dd{};
      dd.Format = f.attachment;
      dd.ViewDimension = multisampled ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D;
      if (!multisampled) dd.Texture2D.MipSlice = static_cast<UINT>(view.base_mip);
      return SUCCEEDED(d.device->CreateDepthStencilView(image.texture, &dd, &view.depth_stencil))
                 ? nullptr
                 : "Direct3D refused it";
    }
  }
  return "unknown view kind";
}

}  // namespace

View make_view(const ViewDesc& desc) {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.views, "view", log);
  if (!id) return {};
  auto* slot = d.views.slot(id);
  ViewRecord& view = slot->item;
  view.kind = desc.kind;
  view.image_id = desc.image.id;
  view.base_mip = desc.base_mip;
  const ImageRecord* image = d.images.valid(desc.image.id);
  // The lookup may have returned null for a stale or failed image. view_range_problem has to
  // report that as a problem, because the image is dereferenced right after it.
  const char* problem = view_range_problem(desc, image);
  if (!problem) {
    // Set before create_view, which copies it into the shader-resource description.
    view.mip_count = view_mip_count(desc, *image);
    problem = create_view(*image, view);
  }
  if (problem) {
    log("view '%s': %s", label_of(desc.label), problem);
    release(view.texture);
    release(view.color);
    release(view.depth_stencil);
    slot->state = ResourceState::Failed;
    return {id};
  }
  slot->state = ResourceState::Valid;
  return {id};
}

void destroy_view(View handle) {
  Device& d = device();
  // Only the pointer belonging to the view's kind can be set, and none for a resolve attachment,
  // so the three releases cover all kinds without a switch.
  if (auto* slot = d.views.slot(handle.id)) {
    release(slot->item.texture);
    release(slot->item.color);
    release(slot->item.depth_stencil);
    d.views.release(handle.id);
  }
}

// ---------------------------------------------------------------- samplers

namespace {

D3D11_TEXTURE_ADDRESS_MODE address_mode(Wrap wrap) {
  switch (wrap) {
    case Wrap::ClampToEdge: return D3D11_TEXTURE_ADDRESS_CLAMP;
    case Wrap::MirroredRepeat: return D3D11_TEXTURE_ADDRESS_MIRROR;
    default: return D3D11_TEXTURE_ADDRESS_WRAP;
  }
}

// Builds the filter from independent bits. Linear min, nearest mag and linear mip give 0x10 | 0 |
// 0x1 = 0x11; all linear gives 0x15. Anisotropy above 1 overrides the three separate choices.
D3D11_FILTER filter_mode(const SamplerDesc& desc) {
  if (desc.max_anisotropy > 1) return D3D11_FILTER_ANISOTROPIC;
  const int min = desc.min_filter == Filter::Linear ? 4 : 0;
  const int mag = desc.mag_filter == Filter::Linear ? 2 : 0;
  const int mip = desc.mipmap_filter == Filter::Linear ? 1 : 0;
  // D3D11_FILTER's low bits: mip 0x1, mag 0x4, min 0x10.
  return static_cast<D3D11_FILTER>((min ? 0x10 : 0) | (mag ? 0x4 : 0) | mip);
}

}  // namespace

Sampler make_sampler(const SamplerDesc& desc) {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.samplers, "sampler", log);
  if (!id) return {};
  auto* slot = d.samplers.slot(id);
  D3D11_SAMPLER_DESC sd{};
  sd.Filter = filter_mode(desc);
  sd.AddressU = address_mode(desc.wrap_u);
  sd.AddressV = address_mode(desc.wrap_v);
  // The images made here are two-dimensional, so W is not used in sampling, but Direct3D still
  // requires a valid mode in the field and zero is not one.
  sd.AddressW = address_mode(desc.wrap_v);
  // Held between 1 and the Direct3D 11 limit of 16, so 0 becomes 1 and 32 becomes 16.
  sd.MaxAnisotropy = std::clamp<UINT>(desc.max_anisotropy, 1, D3D11_REQ_MAXANISOTROPY);
  sd.ComparisonFunc = D3D11_COMPARISON_NEVER;
  sd.MinLOD = 0;
  // The sampler itself sets no upper limit on the level; the mip range of the bound view does.
  sd.MaxLOD = D3D11_FLOAT32_MAX;
  const bool ok = SUCCEEDED(d.device->CreateSamplerState(&sd, &slot->item.state));
  if (!ok) log("sampler '%s': Direct3D refused it", label_of(desc.label));
  slot->state = ok ? ResourceState::Valid : ResourceState::Failed;
  return {id};
}

void destroy_sampler(Sampler sampler) {
  Device& d = device();
  // A sampler that Direct3D refused still holds its slot, so the lookup does not ask for a valid
  // one.
  if (auto* slot = d.samplers.slot(sampler.id)) {
    release(slot->item.state);
    d.samplers.release(sampler.id);
  }
}

}  // namespace gpu::d3d11
