// Images and their views in the OpenGL backend, and image read-back.
#include <algorithm>

#include "gpu/gl/gl_backend.h"
#include "gpu/gl/gl_formats.h"

namespace gpu::gl {

namespace {

// Counts the halvings of the longer side down to 1: 256x64 gives 9 levels, and 5x3 gives 3 (5, 2,
// 1).
int max_mip_count(int width, int height) {
  int levels = 1;
  for (int size = std::max(width, height); size > 1; size >>= 1) ++levels;
  return levels;
}

// Allocates (and fills where data is given) every level of a texture.
bool upload_levels(const ImageDesc& desc, const ImageRecord& image, const GlFormat& gl) {
  for (int level = 0; level < image.mip_levels; ++level) {
    // Each side halves per level but stops at 1: level 7 of a 256x64 image is 2x1, since 64 >> 7
    // is 0.
    const int w = std::max(1, image.width >> level);
    const int h = std::max(1, image.height >> level);
    const Range& data = desc.mips[level];
    const size_t expected = mip_level_size(image.format, w, h);
    // GL reads as many bytes as the dimensions imply and cannot see the length of the data, so a
    // wrong size must stop here. A level without data is allocated with undefined contents.
    if (data.ptr && data.size != expected) {
      log("image '%s': mip %d has %zu bytes, %zu expected", label_of(desc.label), level, data.size, expected);
      return false;
    }
    // Compressed records have no client format. An empty level therefore goes through glTexImage2D
    // with a plain RGBA layout, which is valid there because no texels are read.
    if (gl.compressed) {
      if (data.ptr)
        glCompressedTexImage2D(GL_TEXTURE_2D, level, gl.internal_format, w, h, 0,
                               static_cast<GLsizei>(expected), data.ptr);
      else
        glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(gl.internal_format), w, h, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    } else {
      glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(gl.internal_format), w, h, 0, gl.format,
                   gl.type, data.ptr);
    }
  }
  return true;
}

}  // namespace

Image make_image(const ImageDesc& desc) {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.images, "image", log);
  if (!id) return {};
  auto* slot = d.images.slot(id);
  ImageRecord& image = slot->item;
  describe_image(image, desc);
  const GlFormat gl = gl_format(image.format);

  // The first matching rule is the one reported. All of them run before a texture name exists, so
  // a refused image leaves nothing to delete in GL.
  const char* problem = nullptr;
  if (!gl.internal_format)
    problem = "unsupported pixel format";
  else if (image.width <= 0 || image.height <= 0)
    problem = "empty size";
  else if (image.mip_levels > max_mip_levels || image.mip_levels > max_mip_count(image.width, image.height))
    problem = "too many mip levels";
  else if (gl.compressed && (!d.has_s3tc || image.render_target || image.sample_count > 1))
    problem = "compressed images are sample-only and need S3TC";
  else if (image.sample_count > 1 && (!image.render_target || image.mip_levels > 1 ||
                                      image.sample_count > d.max_samples))
    problem = "multisampled images are single-level render targets";
  else if (gl.depth && !image.render_target)
    problem = "depth images must be render targets";
  if (problem) {
    log("image '%s': %s", label_of(desc.label), problem);
    slot->state = ResourceState::Failed;
    return {id};
  }

  clear_gl_errors();
  glGenTextures(1, &image.name);
  glActiveTexture(scratch_texture_unit);
  bool ok = true;
  if (image.sample_count > 1) {
    // Multisample textures have a single level and take no data, so this branch skips the level
    // range and upload_levels.
    image.target = GL_TEXTURE_2D_MULTISAMPLE;
    glBindTexture(image.target, image.name);
    glTexImage2DMultisample(image.target, image.sample_count, gl.internal_format, image.width,
                            image.height, GL_TRUE);
  } else {
    image.target = GL_TEXTURE_2D;
    glBindTexture(image.target, image.name);
    glTexParameteri(image.target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is 1000. Without this limit, a texture with a shorter chain would
    // be incomplete under mipmap filtering. bound_max_level mirrors the value for image_of_view.
    glTexParameteri(image.target, GL_TEXTURE_MAX_LEVEL, image.mip_levels - 1);
    image.bound_max_level = image.mip_levels - 1;
    ok = upload_levels(desc, image, gl);
  }
  glBindTexture(image.target, 0);
  // Called even when the upload was refused, so that pending GL errors are logged and drained
  // either way.
  if (!gl_succeeded("image", desc.label)) ok = false;
  slot->state = ok ? ResourceState::Valid : ResourceState::Failed;
  return {id};
}

void destroy_image(Image image) {
  Device& d = device();
  if (auto* slot = d.images.slot(image.id)) {
    if (slot->item.name) glDeleteTextures(1, &slot->item.name);
    // Views hold only the image's id, so once it is released image_of_view gives null for them.
    d.images.release(image.id);
  }
}

// Copies level 0 of a single-sampled, uncompressed colour image into out. Returns false during a
// pass, or when out is too small.
bool read_image(Image handle, void* out, size_t out_size) {
  Device& d = device();
  const ImageRecord* image = d.images.valid(handle.id);
  if (!image || !out || d.pass.active) return false;
  const GlFormat gl = gl_format(image->format);
  if (!gl.color || gl.compressed || image->sample_count > 1) return false;
  // Rows have no padding, since setup set the pack alignment to 1: a 64x64 RGBA8 image fills
  // 16,384 bytes.
  const size_t needed = mip_level_size(image->format, image->width, image->height);
  if (out_size < needed) return false;
  // Row 0 of the texture is the image's top row, and glReadPixels returns
  // rows from y = 0 upward, so the rows come out top first as they are.
  clear_gl_errors();
  GLint previous = 0;
  // The caller's read framebuffer is remembered and put back below.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.read_framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image->name, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (ok) glReadPixels(0, 0, image->width, image->height, gl.format, gl.type, out);
  // An attached texture would be kept alive by the framebuffer even after destroy_image deletes
  // its name, so it is detached.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  // gl_succeeded stands first so that errors are drained even when the framebuffer was incomplete.
  return gl_succeeded("read_image", nullptr) && ok;
}

// ---------------------------------------------------------------- views

View make_view(const ViewDesc& desc) {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.views, "view", log);
  if (!id) return {};
  auto* slot = d.views.slot(id);
  ViewRecord& view = slot->item;
  // A view is only a checked record with no GL object behind it. The fields are stored before the
  // checks, so a failed view still names its image.
  view.kind = desc.kind;
  view.image_id = desc.image.id;
  view.base_mip = desc.base_mip;
  const ImageRecord* image = d.images.valid(desc.image.id);
  const char* problem = view_range_problem(desc, image);
  // The image is dereferenced from here on, which relies on view_range_problem reporting a null
  // image as a problem.
  if (!problem) {
    const GlFormat gl = gl_format(image->format);
    view.mip_count = view_mip_count(desc, *image);
    switch (desc.kind) {
      case ViewKind::Texture:
        if (image->sample_count > 1) problem = "multisampled images cannot be sampled";
        break;
      case ViewKind::ColorAttachment:
        if (!image->render_target || !gl.color) problem = "not a colour render target";
        break;
      case ViewKind::ResolveAttachment:
        if (!image->render_target || !gl.color || image->sample_count > 1)
          problem = "not a single-sampled colour render target";
        break;
      case ViewKind::DepthStencilAttachment:
        if (!image->render_target || !gl.depth) problem = "not a depth render target";
        break;
    }
  }
  if (problem) {
    log("view '%s': %s", label_of(desc.label), problem);
    slot->state = ResourceState::Failed;
    return {id};
  }
  slot->state = ResourceState::Valid;
  return {id};
}

// Only the slot is released. The image and its current level range stay as they are.
void destroy_view(View view) { device().views.release(view.id); }

const ImageRecord* image_of_view(uint32_t view_id, ViewKind kind) {
  Device& d = device();
  const ViewRecord* view = d.views.valid(view_id);
  if (!view || view->kind != kind) return nullptr;
  ImageRecord* image = d.images.valid(view->image_id);
  if (!image) return nullptr;
  // Attachments do not sample, so only texture views touch the level range.
  if (kind == ViewKind::Texture) {
    const int base = view->base_mip;
    // The last level is inclusive: base 2 with 3 levels covers 2 to 4.
    const int max = view->base_mip + view->mip_count - 1;
    // GL keeps the range on the texture, not on the view. The record remembers what was set last,
    // so repeated use of one view costs no GL calls. When it does change, the scratch unit stays
    // active afterwards.
    if (image->bound_base_level != base || image->bound_max_level != max) {
      glActiveTexture(scratch_texture_unit);
      glBindTexture(GL_TEXTURE_2D, image->name);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, base);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, max);
      image->bound_base_level = base;
      image->bound_max_level = max;
      glBindTexture(GL_TEXTURE_2D, 0);
    }
  }
  return image;
}

}  // namespace gpu::gl
