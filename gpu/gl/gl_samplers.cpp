// Sampler objects of the OpenGL backend.
#include <algorithm>

#include "gpu/gl/gl_backend.h"
#include "gpu/gl/gl_formats.h"

namespace gpu::gl {

namespace {

// Translates sampler descriptions into GL sampler objects kept in the device's sampler pool.
// make_sampler takes a slot, sets the parameters on the new object and marks the slot Valid or
// Failed; destroy_sampler deletes the object and releases the slot.
GLint wrap_mode(Wrap wrap) {
  switch (wrap) {
    case Wrap::ClampToEdge: return GL_CLAMP_TO_EDGE;
    case Wrap::MirroredRepeat: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

GLint min_filter_mode(Filter min, Filter mip) {
  // Default counts as Nearest for both filters. The result is a mipmapped mode in all four cases.
  const bool linear = min == Filter::Linear;
  if (mip == Filter::Linear) return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

}  // namespace

Sampler make_sampler(const SamplerDesc& desc) {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.samplers, "sampler", log);
  if (!id) return {};
  auto* slot = d.samplers.slot(id);
  clear_gl_errors();
  GLuint name = 0;
  glGenSamplers(1, &name);
  slot->item.name = name;
  glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, min_filter_mode(desc.min_filter, desc.mipmap_filter));
  glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, desc.mag_filter == Filter::Linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrap_mode(desc.wrap_u));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrap_mode(desc.wrap_v));
  // The description has no third axis, so R follows V.
  glSamplerParameteri(name, GL_TEXTURE_WRAP_R, wrap_mode(desc.wrap_v));
  if (desc.max_anisotropy > 1 && d.has_anisotropy) {
    // Asking for 16 on a device whose limit is 8 gives 8.
    const float anisotropy = std::min(static_cast<float>(desc.max_anisotropy), d.max_anisotropy);
    glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
  }
  // A failed sampler still returns its id, so callers can query the state.
  slot->state = gl_succeeded("sampler", desc.label) && name ? ResourceState::Valid : ResourceState::Failed;
  return {id};
}

void destroy_sampler(Sampler sampler) {
  Device& d = device();
  if (auto* slot = d.samplers.slot(sampler.id)) {
    if (slot->item.name) glDeleteSamplers(1, &slot->item.name);
    d.samplers.release(sampler.id);
  }
}

}  // namespace gpu::gl
