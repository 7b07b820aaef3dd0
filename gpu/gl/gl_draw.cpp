// Drawing in the OpenGL backend: the fixed-function state of pipelines,
// vertex and texture bindings, and the draws themselves, each skipped when
// something it reads is not valid.
#include <algorithm>

#include "gpu/gl/gl_backend.h"

namespace gpu::gl {

namespace {

// GL decides facing in clip-space orientation even with the upper-left clip
// origin (the flip of window y is compensated), and clip-space y points up
// on screen, so Direct3D's "counter-clockwise is front" is GL_CCW.
constexpr GLenum gl_front_face(FaceWinding winding) {
  return winding == FaceWinding::CW ? GL_CW : GL_CCW;
}

// Values not listed pass the test, so an unset comparison rejects nothing.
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

// The fallback replaces a factor left at Default. apply_pipeline passes GL_ONE for source and
// GL_ZERO for destination, so untouched factors give src * 1 + dst * 0, which is plain
// overwriting.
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

// Normalized bytes reach the shader as floats: an unsigned 255 becomes 1.0 and a signed 127
// becomes 1.0. The zero size for Invalid is never used, because apply_bindings skips such
// attributes first.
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
}  // namespace

void apply_pipeline(Pipeline handle) {
  Device& d = device();
  d.draw.pipeline_id = handle.id;
  // Both flags drop before any check, so when the pipeline or its shader is not valid, later draws
  // are skipped instead of running with the previous state.
  d.draw.pipeline_valid = false;
  d.draw.bindings_valid = false;
  if (!d.pass.valid) return;
  const PipelineRecord* p = d.pipelines.valid(handle.id);
  const ShaderRecord* shader = p ? d.shaders.valid(p->shader_id) : nullptr;
  if (!shader) return;
  d.draw.pipeline_valid = true;
  if (d.stages.recording) stage_boundary(p->label.c_str());

  glUseProgram(shader->program);
  if (p->depth.pixel_format == PixelFormat::None) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(compare_func(p->depth.compare));
    // The depth, stencil and colour masks set in this function also govern glClear, so code that
    // clears a target afterwards must open them first.
    glDepthMask(p->depth.write_enabled ? GL_TRUE : GL_FALSE);
  }
  if (p->stencil.enabled && p->depth.pixel_format != PixelFormat::None) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(compare_func(p->stencil.compare), p->stencil.reference, 0xFF);
    // The stencil value changes only where both the stencil and the depth test pass, and then
    // becomes the reference value.
    glStencilOp(GL_KEEP, GL_KEEP, p->stencil.replace ? GL_REPLACE : GL_KEEP);
    glStencilMask(p->stencil.replace ? 0xFF : 0x00);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  // The loop covers every attachment slot, not just color_count. Otherwise a slot could keep the
  // blending of an earlier pipeline with more targets.
  for (int i = 0; i < max_color_attachments; ++i) {
    const BlendState& blend = p->colors[i].blend;
    const GLuint index = static_cast<GLuint>(i);
    const GLboolean write = p->colors[i].write_enabled ? GL_TRUE : GL_FALSE;
    glColorMaski(index, write, write, write, write);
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
  // The attributes of the previous pipeline must not stay enabled, since they may point into
  // buffers this one does not supply. apply_bindings enables those the new layout uses.
  for (int i = 0; i < max_vertex_attributes; ++i) glDisableVertexAttribArray(static_cast<GLuint>(i));

  // A pipeline that reads no bindings can be drawn at once. Any other waits for apply_bindings.
  d.draw.bindings_valid = !reads_bindings(*p, *shader);
}
// Must follow apply_pipeline, whose layout and shader decide what is bound. The flag stays false
// until the last step, so refused bindings also stop the draws that follow.
void apply_bindings(const Bindings& b) {
  Device& d = device();
  d.draw.bindings_valid = false;
  if (!d.draw.pipeline_valid) return;
  const PipelineRecord* p = d.pipelines.valid(d.draw.pipeline_id);
  const ShaderRecord* shader = p ? d.shaders.valid(p->shader_id) : nullptr;
  // The lookups below are dereferenced without null tests and rely on this check having covered
  // each buffer, view and sampler the pipeline reads.
  if (!shader || !bindings_usable(d, *p, *shader, b)) return;

  for (int i = 0; i < max_vertex_attributes; ++i) {
    const VertexAttribute& a = p->layout.attrs[i];
    const GLuint location = static_cast<GLuint>(i);
    if (a.format == VertexFormat::Invalid) {
      glDisableVertexAttribArray(location);
      continue;
    }
    const BufferRecord* buffer = d.buffers.valid(b.vertex_buffers[a.buffer_index].id);
    const AttributeFormat f = attribute_format(a.format);
    // The start of the vertex data in the buffer plus the attribute's place in a vertex: a binding
    // offset of 256 and an attribute at 12 give 268. GL takes the sum in the shape of a pointer.
    const size_t offset = static_cast<size_t>(b.vertex_buffer_offsets[a.buffer_index]) +
                          static_cast<size_t>(p->offsets[i]);
    // glVertexAttribPointer records the buffer bound at this moment, so the binding can be cleared
    // after the loop.
    glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
    glVertexAttribPointer(location, f.size, f.type, f.normalized, p->strides[a.buffer_index],
                          reinterpret_cast<const void*>(offset));
    // Divisor 1 advances the attribute once per instance, 0 once per vertex.
    glVertexAttribDivisor(location, p->layout.buffers[a.buffer_index].per_instance ? 1 : 0);
    glEnableVertexAttribArray(location);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // The index buffer binding belongs to the vertex array, so it stays bound for the draws and,
  // unlike GL_ARRAY_BUFFER, must not be cleared here.
  if (p->index_type != IndexType::None)
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.buffers.valid(b.index_buffer.id)->name);

  for (const ShaderPair& pair : shader->pairs) {
    // This call comes before the unit is selected because it may switch to the scratch unit to
    // change the level range. In the other order the texture could land on the wrong unit.
    const ImageRecord* image = image_of_view(b.views[pair.texture_slot].id, ViewKind::Texture);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(pair.unit));
    glBindTexture(GL_TEXTURE_2D, image->name);
    glBindSampler(static_cast<GLuint>(pair.unit), d.samplers.valid(b.samplers[pair.sampler_slot].id)->name);
  }
  // The copy lets draw() check the same resources again and find the index offset.
  d.draw.bindings = b;
  d.draw.bindings_valid = true;
}
void draw(int base_element, int element_count, int instance_count) {
  Device& d = device();
  if (!d.pass.valid || !d.draw.pipeline_valid || !d.draw.bindings_valid) return;
  if (base_element < 0 || element_count <= 0 || instance_count <= 0) return;
  const PipelineRecord* p = d.pipelines.valid(d.draw.pipeline_id);
  const ShaderRecord* shader = p ? d.shaders.valid(p->shader_id) : nullptr;
  // Resources destroyed since they were bound make the draw a no-op.
  if (!shader || !bindings_usable(d, *p, *shader, d.draw.bindings)) return;
  // Placed after all the checks, so a skipped draw does not open a stage.
  if (d.stages.recording) stage_draw();
  if (p->index_type == IndexType::None) {
    glDrawArraysInstanced(GL_TRIANGLES, base_element, element_count, instance_count);
    return;
  }
  const bool wide = p->index_type == IndexType::Uint32;
  // base_element counts indices, while GL wants bytes. With a buffer offset of 100 and base 6,
  // 16-bit indices start at 112 and 32-bit ones at 124.
  const size_t offset = static_cast<size_t>(d.draw.bindings.index_buffer_offset) +
                        static_cast<size_t>(base_element) * (wide ? 4 : 2);
  glDrawElementsInstanced(GL_TRIANGLES, element_count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                          reinterpret_cast<const void*>(offset), instance_count);
}
}  // namespace gpu::gl
