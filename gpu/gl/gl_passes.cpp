// Passes and drawing in the OpenGL backend: attachments on one reused
// framebuffer object, the fixed-function state of pipelines, bindings,
// uniform blocks from a streaming ring, draws, resolves and the window blit.
#include <algorithm>
#include <cstring>

#include "gpu/gl/gl_backend.h"
#include "gpu/gl/gl_formats.h"

namespace gpu {

using namespace gl;

namespace {

// GL decides facing in clip-space orientation even with the upper-left clip
// origin (the flip of window y is compensated), and clip-space y points up
// on screen, so Direct3D's "counter-clockwise is front" is GL_CCW.
constexpr GLenum gl_front_face(FaceWinding winding) {
  return winding == FaceWinding::CW ? GL_CW : GL_CCW;
}

GLenum compare_func(CompareFunc compare) {
  switch (compare) {
    case CompareFunc::Never: return GL_NEVER;
    case CompareFunc::Less: return GL_LESS;
    case CompareFunc::Equal: return GL_EQUAL;
    case CompareFunc::LessEqual: return GL_LEQUAL;
    case CompareFunc::Greater: return GL_GREATER;
    case CompareFunc::NotEqual: return GL_NOTEQUAL;
    case CompareFunc::GreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum blend_factor(BlendFactor factor, GLenum fallback) {
  switch (factor) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcColor: return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstColor: return GL_DST_COLOR;
    case BlendFactor::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::Default: return fallback;
  }
  return fallback;
}

struct AttributeFormat {
  GLint size;
  GLenum type;
  GLboolean normalized;
};

AttributeFormat attribute_format(VertexFormat format) {
  switch (format) {
    case VertexFormat::Float: return {1, GL_FLOAT, GL_FALSE};
    case VertexFormat::Float2: return {2, GL_FLOAT, GL_FALSE};
    case VertexFormat::Float3: return {3, GL_FLOAT, GL_FALSE};
    case VertexFormat::Float4: return {4, GL_FLOAT, GL_FALSE};
    case VertexFormat::Byte4N: return {4, GL_BYTE, GL_TRUE};
    case VertexFormat::UByte4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case VertexFormat::Invalid: break;
  }
  return {0, 0, GL_FALSE};
}

bool has_any_view(const Attachments& a) {
  if (a.depth_stencil.id) return true;
  for (int i = 0; i < max_color_attachments; ++i)
    if (a.colors[i].id || a.resolves[i].id) return true;
  return false;
}

void attach(GLenum attachment, const ImageRecord* image, int level) {
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, image ? image->target : GL_TEXTURE_2D,
                         image ? image->name : 0, image && image->sample_count == 1 ? level : 0);
}

// Attaches the pass's views to the pass framebuffer; false when a view is not
// usable or the framebuffer is incomplete.
bool attach_pass(const Attachments& a, PassState& pass) {
  Device& d = device();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.pass_framebuffer);
  bool ok = true;
  int width = 0, height = 0, samples = 0;
  auto fits = [&](const ImageRecord* image, int level) {
    const int w = std::max(1, image->width >> level), h = std::max(1, image->height >> level);
    if (width == 0) {
      width = w;
      height = h;
      samples = image->sample_count;
    }
    return w == width && h == height && image->sample_count == samples;
  };
  GLenum draw_buffers[max_color_attachments] = {};
  pass.color_count = 0;
  for (int i = 0; i < max_color_attachments; ++i) {
    const GLenum attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    const ViewRecord* view = a.colors[i].id ? d.views.valid(a.colors[i].id) : nullptr;
    const ImageRecord* image = view ? image_of_view(a.colors[i].id, ViewKind::ColorAttachment) : nullptr;
    if (a.colors[i].id && (!image || !fits(image, view->base_mip))) ok = false;
    attach(attachment, ok ? image : nullptr, view ? view->base_mip : 0);
    if (image && ok) {
      draw_buffers[i] = attachment;
      pass.color_count = i + 1;
    }
    pass.resolve_views[i] = a.resolves[i].id;
  }
  const ViewRecord* depth_view = a.depth_stencil.id ? d.views.valid(a.depth_stencil.id) : nullptr;
  const ImageRecord* depth =
      depth_view ? image_of_view(a.depth_stencil.id, ViewKind::DepthStencilAttachment) : nullptr;
  if (a.depth_stencil.id && (!depth || !fits(depth, depth_view->base_mip))) ok = false;
  const bool stencil = depth && gl_format(depth->format).stencil;
  attach(GL_DEPTH_STENCIL_ATTACHMENT, nullptr, 0);
  if (ok && depth)
    attach(stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, depth, depth_view->base_mip);
  glDrawBuffers(max_color_attachments, draw_buffers);
  if (ok && width == 0) ok = false;
  if (ok && glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) ok = false;
  pass.width = width;
  pass.height = height;
  return ok;
}

void clear_attachments(const PassAction& action, const PassState& pass, bool has_depth, bool has_stencil) {
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  for (int i = 0; i < pass.color_count; ++i) {
    const ColorAction& c = action.colors[i];
    if (c.load_action == LoadAction::Default || c.load_action == LoadAction::Clear) {
      const GLfloat value[4] = {c.clear_value.r, c.clear_value.g, c.clear_value.b, c.clear_value.a};
      glClearBufferfv(GL_COLOR, i, value);
    }
  }
  const DepthAction& depth = action.depth;
  if (has_depth && (depth.load_action == LoadAction::Default || depth.load_action == LoadAction::Clear)) {
    glDepthMask(GL_TRUE);
    if (has_stencil) {
      glStencilMask(0xFF);
      glClearBufferfi(GL_DEPTH_STENCIL, 0, depth.clear_value, 0);
    } else {
      glClearBufferfv(GL_DEPTH, 0, &depth.clear_value);
    }
  }
}

}  // namespace

void begin_pass(const Pass& pass) {
  Device& d = device();
  if (!d.valid) return;
  if (d.pass.active) {
    log("begin_pass inside a pass; the previous pass is ended first");
    end_pass();
  }
  Attachments attachments = pass.attachments;
  if (!has_any_view(attachments)) {
    attachments.colors[0] = pass.swapchain.color_view;
    attachments.resolves[0] = pass.swapchain.resolve_view;
    attachments.depth_stencil = pass.swapchain.depth_stencil_view;
  }
  d.pass = PassState{};
  d.pass.active = true;
  d.draw = DrawState{};
  d.pass.valid = attach_pass(attachments, d.pass);
  if (!d.pass.valid) {
    log("pass '%s': attachments are missing, invalid or do not match; its draws are skipped",
        pass.label ? pass.label : "(unlabelled)");
    return;
  }
  const ImageRecord* depth =
      attachments.depth_stencil.id ? image_of_view(attachments.depth_stencil.id, ViewKind::DepthStencilAttachment)
                                   : nullptr;
  clear_attachments(pass.action, d.pass, depth != nullptr, depth && gl_format(depth->format).stencil);
  glViewport(0, 0, d.pass.width, d.pass.height);
}

void apply_viewport(int x, int y, int width, int height) {
  if (!device().pass.valid) return;
  // Row 0 is the top with the upper-left clip origin, so the rectangle
  // needs no flipping.
  glViewport(x, y, width, height);
}

void apply_scissor_rect(int x, int y, int width, int height) {
  if (!device().pass.valid) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, std::max(0, width), std::max(0, height));
}

void apply_pipeline(Pipeline handle) {
  Device& d = device();
  d.draw.pipeline_id = handle.id;
  d.draw.pipeline_valid = false;
  d.draw.bindings_valid = false;
  if (!d.pass.valid) return;
  const PipelineRecord* p = d.pipelines.valid(handle.id);
  const ShaderRecord* shader = p ? d.shaders.valid(p->shader_id) : nullptr;
  if (!shader) return;
  d.draw.pipeline_valid = true;

  glUseProgram(shader->program);
  if (p->depth.pixel_format == PixelFormat::None) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(compare_func(p->depth.compare));
    glDepthMask(p->depth.write_enabled ? GL_TRUE : GL_FALSE);
  }
  glDisable(GL_STENCIL_TEST);
  for (int i = 0; i < max_color_attachments; ++i) {
    const BlendState& blend = p->colors[i].blend;
    const GLuint index = static_cast<GLuint>(i);
    if (i < p->color_count && blend.enabled) {
      glEnablei(GL_BLEND, index);
      glBlendEquationSeparatei(index, GL_FUNC_ADD, GL_FUNC_ADD);
      glBlendFuncSeparatei(index, blend_factor(blend.src_factor_rgb, GL_ONE),
                           blend_factor(blend.dst_factor_rgb, GL_ZERO),
                           blend_factor(blend.src_factor_alpha, GL_ONE),
                           blend_factor(blend.dst_factor_alpha, GL_ZERO));
    } else {
      glDisablei(GL_BLEND, index);
    }
  }
  if (p->cull_mode == CullMode::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(p->cull_mode == CullMode::Front ? GL_FRONT : GL_BACK);
  }
  glFrontFace(gl_front_face(p->face_winding));
  if (p->alpha_to_coverage)
    glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  else
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  for (int i = 0; i < max_vertex_attributes; ++i) glDisableVertexAttribArray(static_cast<GLuint>(i));

  // A pipeline that reads no buffers and no textures is ready to draw.
  bool needs_bindings = p->index_type != IndexType::None || !shader->pairs.empty();
  for (bool used : p->buffer_used) needs_bindings = needs_bindings || used;
  d.draw.bindings_valid = !needs_bindings;
}

namespace {

// True when every resource the current pipeline reads through the bindings is
// alive and of the right kind.
bool bindings_usable(const PipelineRecord& p, const ShaderRecord& shader, const Bindings& b) {
  Device& d = device();
  for (int i = 0; i < max_vertex_buffers; ++i) {
    if (!p.buffer_used[i]) continue;
    const BufferRecord* buffer = d.buffers.valid(b.vertex_buffers[i].id);
    if (!buffer || buffer->type != BufferType::Vertex || b.vertex_buffer_offsets[i] < 0) return false;
  }
  if (p.index_type != IndexType::None) {
    const BufferRecord* buffer = d.buffers.valid(b.index_buffer.id);
    if (!buffer || buffer->type != BufferType::Index || b.index_buffer_offset < 0) return false;
  }
  for (const ShaderPair& pair : shader.pairs) {
    const ViewRecord* view = d.views.valid(b.views[pair.texture_slot].id);
    if (!view || view->kind != ViewKind::Texture || !d.images.valid(view->image_id)) return false;
    if (!d.samplers.valid(b.samplers[pair.sampler_slot].id)) return false;
  }
  return true;
}

}  // namespace

void apply_bindings(const Bindings& b) {
  Device& d = device();
  d.draw.bindings_valid = false;
  if (!d.draw.pipeline_valid) return;
  const PipelineRecord* p = d.pipelines.valid(d.draw.pipeline_id);
  const ShaderRecord* shader = p ? d.shaders.valid(p->shader_id) : nullptr;
  if (!shader || !bindings_usable(*p, *shader, b)) return;

  for (int i = 0; i < max_vertex_attributes; ++i) {
    const VertexAttribute& a = p->layout.attrs[i];
    const GLuint location = static_cast<GLuint>(i);
    if (a.format == VertexFormat::Invalid) {
      glDisableVertexAttribArray(location);
      continue;
    }
    const BufferRecord* buffer = d.buffers.valid(b.vertex_buffers[a.buffer_index].id);
    const AttributeFormat f = attribute_format(a.format);
    const size_t offset = static_cast<size_t>(b.vertex_buffer_offsets[a.buffer_index]) +
                          static_cast<size_t>(p->offsets[i]);
    glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
    glVertexAttribPointer(location, f.size, f.type, f.normalized, p->strides[a.buffer_index],
                          reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(location, p->layout.buffers[a.buffer_index].per_instance ? 1 : 0);
    glEnableVertexAttribArray(location);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (p->index_type != IndexType::None)
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.buffers.valid(b.index_buffer.id)->name);

  for (const ShaderPair& pair : shader->pairs) {
    const ImageRecord* image = image_of_view(b.views[pair.texture_slot].id, ViewKind::Texture);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(pair.unit));
    glBindTexture(GL_TEXTURE_2D, image->name);
    glBindSampler(static_cast<GLuint>(pair.unit), d.samplers.valid(b.samplers[pair.sampler_slot].id)->name);
  }
  d.draw.bindings = b;
  d.draw.bindings_valid = true;
}

void apply_uniforms(int slot, Range data) {
  Device& d = device();
  if (!d.draw.pipeline_valid) return;
  const PipelineRecord* p = d.pipelines.valid(d.draw.pipeline_id);
  const ShaderRecord* shader = p ? d.shaders.valid(p->shader_id) : nullptr;
  if (!shader) return;
  if (slot < 0 || slot >= max_uniform_slots || !shader->blocks[static_cast<size_t>(slot)].used) {
    log("apply_uniforms: the shader has no uniform block at b%d", slot);
    return;
  }
  const size_t size = shader->blocks[static_cast<size_t>(slot)].size;
  if (!data.ptr || data.size != size) {
    log("apply_uniforms: b%d takes %zu bytes, %zu given", slot, size, data.size);
    return;
  }
  UniformRing& ring = d.uniforms;
  size_t offset = (ring.offset + ring.alignment - 1) / ring.alignment * ring.alignment;
  glBindBuffer(GL_UNIFORM_BUFFER, ring.name);
  if (offset + size > ring.size) {
    // Fresh storage: earlier draws keep reading the old contents.
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(ring.size), nullptr, GL_STREAM_DRAW);
    offset = 0;
  }
  // Each region is written once between orphanings, so no draw in flight can
  // still be reading it and the write need not synchronise.
  void* target = glMapBufferRange(GL_UNIFORM_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (!target) {
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    log("apply_uniforms: the uniform ring cannot be mapped");
    return;
  }
  std::memcpy(target, data.ptr, size);
  glUnmapBuffer(GL_UNIFORM_BUFFER);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(slot), ring.name, static_cast<GLintptr>(offset),
                    static_cast<GLsizeiptr>(size));
  ring.offset = offset + size;
}

void draw(int base_element, int element_count, int instance_count) {
  Device& d = device();
  if (!d.pass.valid || !d.draw.pipeline_valid || !d.draw.bindings_valid) return;
  if (base_element < 0 || element_count <= 0 || instance_count <= 0) return;
  const PipelineRecord* p = d.pipelines.valid(d.draw.pipeline_id);
  const ShaderRecord* shader = p ? d.shaders.valid(p->shader_id) : nullptr;
  // Resources destroyed since they were bound make the draw a no-op.
  if (!shader || !bindings_usable(*p, *shader, d.draw.bindings)) return;
  if (p->index_type == IndexType::None) {
    glDrawArraysInstanced(GL_TRIANGLES, base_element, element_count, instance_count);
    return;
  }
  const bool wide = p->index_type == IndexType::Uint32;
  const size_t offset = static_cast<size_t>(d.draw.bindings.index_buffer_offset) +
                        static_cast<size_t>(base_element) * (wide ? 4 : 2);
  glDrawElementsInstanced(GL_TRIANGLES, element_count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                          reinterpret_cast<const void*>(offset), instance_count);
}

void end_pass() {
  Device& d = device();
  if (!d.pass.active) return;
  if (d.pass.valid) {
    // Multisampled colour is resolved into the single-sampled resolve views.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.pass_framebuffer);
    for (int i = 0; i < d.pass.color_count; ++i) {
      if (!d.pass.resolve_views[i]) continue;
      const ViewRecord* view = d.views.valid(d.pass.resolve_views[i]);
      const ImageRecord* image = view ? image_of_view(d.pass.resolve_views[i], ViewKind::ResolveAttachment) : nullptr;
      if (!image) {
        log("end_pass: resolve view %d is not valid", i);
        continue;
      }
      const int w = std::max(1, image->width >> view->base_mip), h = std::max(1, image->height >> view->base_mip);
      if (w != d.pass.width || h != d.pass.height) {
        log("end_pass: resolve view %d does not match the pass size", i);
        continue;
      }
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.resolve_framebuffer);
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image->name, view->base_mip);
      glDrawBuffer(GL_COLOR_ATTACHMENT0);
      glReadBuffer(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  d.pass = PassState{};
  d.draw = DrawState{};
}

void commit() {
  Device& d = device();
  if (!d.valid) return;
  if (d.pass.active) end_pass();
  // A new frame starts with fresh uniform storage.
  glBindBuffer(GL_UNIFORM_BUFFER, d.uniforms.name);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(d.uniforms.size), nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  d.uniforms.offset = 0;
  glFlush();
}

void blit_to_window(Image handle, int window_width, int window_height) {
  Device& d = device();
  const ImageRecord* image = d.images.valid(handle.id);
  if (!image || d.pass.active || window_width <= 0 || window_height <= 0) return;
  if (!gl_format(image->format).color || image->sample_count > 1 || gl_format(image->format).compressed) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A surfaceless context has no window framebuffer to copy into.
  if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.read_framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image->name, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glDisable(GL_SCISSOR_TEST);
  const bool same_size = window_width == image->width && window_height == image->height;
  // The window's row 0 is its bottom row: flip while copying.
  glBlitFramebuffer(0, 0, image->width, image->height, 0, window_height, window_width, 0, GL_COLOR_BUFFER_BIT,
                    same_size ? GL_NEAREST : GL_LINEAR);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

}  // namespace gpu
