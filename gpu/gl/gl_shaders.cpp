// Shader programs and pipelines of the OpenGL backend.
//
// Slots: uniform block bN is bound to GL uniform-buffer binding N. Each
// texture-sampler pair gets a texture unit of its own (its index among the
// named pairs), because GL attaches one sampler object to a unit: a texture
// sampled with two samplers must sit on two units. When the compiled source
// carries explicit bindings and a pair has no name, the unit is the texture
// slot, which is what the shader step's binding inheritance produces.
#include <string>

#include "gpu/gl/gl_backend.h"

namespace gpu::gl {

namespace {

// Builds linked GL programs and the pipeline records that refer to them. make_shader compiles and
// links both stages, then bind_slots checks the declared blocks and pairs against the program and
// records them in the ShaderRecord, which apply_uniforms later reads for slots and sizes.
// make_pipeline creates no GL object: it validates a description, fills in its defaults and stores
// the shader by id. Both return a handle once a slot is allocated, and failure shows in the slot's
// state.
GLuint compile_stage(GLenum stage, const char* source, const char* label) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminator and can be 0 when there is no log; one zero
    // character keeps the buffer valid for the call and the message.
    std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    log("shader '%s': %s stage does not compile: %s", label, stage == GL_VERTEX_SHADER ? "vertex" : "fragment",
        text.c_str());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint link_program(const char* vertex_source, const char* fragment_source, const char* label) {
  GLuint vs = compile_stage(GL_VERTEX_SHADER, vertex_source, label);
  // The fragment stage is compiled only after the vertex stage succeeded, so on failure the vertex
  // shader is the only object that can be left to delete.
  GLuint fs = vs ? compile_stage(GL_FRAGMENT_SHADER, fragment_source, label) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // The linked program keeps its own code. Once detached, the stage objects are freed by the
  // deletes below, whereas attached ones would live as long as the program.
  glDetachShader(program, vs);
  glDetachShader(program, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    log("shader '%s' does not link: %s", label, text.c_str());
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Binds the declared uniform blocks and samplers of a linked program to their
// slots; false when the declaration contradicts the program.
bool bind_slots(const ShaderDesc& desc, ShaderRecord& shader, const char* label) {
  for (const ShaderUniformBlock& block : desc.uniform_blocks) {
    if (block.slot < 0) continue;
    if (block.slot >= max_uniform_slots || block.size == 0) {
      log("shader '%s': uniform block slot %d or size %zu is not usable", label, block.slot, block.size);
      return false;
    }
    ShaderBlock& slot = shader.blocks[static_cast<size_t>(block.slot)];
    // Both stages may declare the same slot if the sizes agree: 64 and 64 bytes at b0 share one
    // entry, 64 and 80 fail the shader.
    if (slot.used && slot.size != block.size) {
      log("shader '%s': slot b%d declared twice with different sizes", label, block.slot);
      return false;
    }
    slot.used = true;
    slot.size = block.size;
    // An unnamed block is already recorded with its size, so apply_uniforms accepts the slot; its
    // binding is left to the source.
    if (!block.name) continue;
    const GLuint index = glGetUniformBlockIndex(shader.program, block.name);
    if (index == GL_INVALID_INDEX) {
      // Blocks a stage never reads are dropped by the compiler; nothing to
      // bind, but a misspelt name would look the same, so say so.
      if (!desc.specialised) log("shader '%s': uniform block %s is not active in the program", label, block.name);
      continue;
    }
    GLint gl_size = 0;
    glGetActiveUniformBlockiv(shader.program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &gl_size);
    // Exactly the declared bytes are bound for a draw, so a program needing 80 bytes with 64
    // declared would read past the range. Declaring more than it needs is accepted.
    if (static_cast<size_t>(gl_size) > block.size) {
      log("shader '%s': block %s needs %d bytes, %zu declared", label, block.name, gl_size, block.size);
      return false;
    }
    glUniformBlockBinding(shader.program, index, static_cast<GLuint>(block.slot));
  }

  // glUniform1i writes to the program in use, so it must be current while the sampler units are
  // set.
  glUseProgram(shader.program);
  int named = 0;
  // Covers both ways of choosing a unit: named pairs count up from 0 to at most 15, and unnamed
  // ones use their texture slot, also at most 15.
  bool unit_used[max_texture_sampler_pairs + max_texture_slots] = {};
  for (const ShaderTextureSamplerPair& pair : desc.pairs) {
    if (pair.texture_slot < 0) continue;
    if (pair.texture_slot >= max_texture_slots || pair.sampler_slot < 0 || pair.sampler_slot >= max_sampler_slots) {
      log("shader '%s': texture-sampler pair t%d/s%d is out of range", label, pair.texture_slot, pair.sampler_slot);
      return false;
    }
    // Named pairs t0/s0 and t0/s1 get units 0 and 1, so one texture can be sampled in two ways. An
    // unnamed pair at t2 takes unit 2.
    const int unit = pair.name ? named++ : pair.texture_slot;
    // Mixing the two kinds can collide: a first named pair takes unit 0, and an unnamed pair at t0
    // would then need the same one.
    if (unit_used[unit]) {
      log("shader '%s': two texture-sampler pairs share texture unit %d", label, unit);
      return false;
    }
    unit_used[unit] = true;
    if (pair.name) {
      const GLint location = glGetUniformLocation(shader.program, pair.name);
      if (location >= 0)
        glUniform1i(location, unit);
      else if (!desc.specialised)
        log("shader '%s': sampler %s is not active in the program", label, pair.name);
    }
    // Recorded even if the sampler is not active in the program; its unit stays taken, so
    // numbering follows the declaration and not what the compiler kept.
    shader.pairs.push_back({unit, pair.texture_slot, pair.sampler_slot});
  }
  glUseProgram(0);
  return true;
}

}  // namespace

Shader make_shader(const ShaderDesc& desc) {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.shaders, "shader", log);
  if (!id) return {};
  auto* slot = d.shaders.slot(id);
  const char* label = label_of(desc.label);
  if (!desc.vertex_source || !desc.fragment_source) {
    log("shader '%s': a stage has no source", label);
    slot->state = ResourceState::Failed;
    return {id};
  }
  ShaderRecord& shader = slot->item;
  clear_gl_errors();
  // The program is stored before the slots are checked, so if bind_slots fails destroy_shader can
  // still delete it.
  shader.program = link_program(desc.vertex_source, desc.fragment_source, label);
  bool ok = shader.program != 0 && bind_slots(desc, shader, label);
  if (!gl_succeeded("shader", desc.label)) ok = false;
  slot->state = ok ? ResourceState::Valid : ResourceState::Failed;
  return {id};
}

void destroy_shader(Shader shader) {
  Device& d = device();
  if (auto* slot = d.shaders.slot(shader.id)) {
    if (slot->item.program) glDeleteProgram(slot->item.program);
    d.shaders.release(shader.id);
  }
}

// ---------------------------------------------------------------- pipelines

namespace {


}  // namespace

Pipeline make_pipeline(const PipelineDesc& desc) {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.pipelines, "pipeline", log);
  if (!id) return {};
  auto* slot = d.pipelines.slot(id);
  PipelineRecord& p = slot->item;
  const char* label = label_of(desc.label);
  const char* problem = nullptr;
  // Checks go on after a problem is found, and a later one replaces the earlier, so the log names
  // the last.
  if (!d.shaders.valid(desc.shader.id)) problem = "its shader is not valid";
  if (desc.color_count < 0 || desc.color_count > max_color_attachments) problem = "colour count out of range";

  // The shader is kept by id and looked up again at use: apply_uniforms does nothing if it is no
  // longer valid by then.
  p.shader_id = desc.shader.id;
  p.label = label;
  p.layout = desc.layout;
  // Packed offsets and strides are filled in for buffers that declare none.
  std::array<int, max_vertex_buffers> packed{};
  bool explicit_offsets[max_vertex_buffers] = {};
  // Collected before any offset is assigned, because an attribute at offset 0 may come before the
  // one that shows the buffer's offsets are explicit.
  for (const VertexAttribute& a : desc.layout.attrs)
    if (a.format != VertexFormat::Invalid && a.offset != 0 && a.buffer_index >= 0 && a.buffer_index < max_vertex_buffers)
      explicit_offsets[a.buffer_index] = true;
  for (int i = 0; i < max_vertex_attributes; ++i) {
    const VertexAttribute& a = desc.layout.attrs[i];
    if (a.format == VertexFormat::Invalid) continue;
    if (a.buffer_index < 0 || a.buffer_index >= max_vertex_buffers || a.offset < 0) {
      problem = "vertex attribute out of range";
      break;
    }
    const int size = vertex_format_size(a.format);
    // A buffer is packed only if it has no stride and no non-zero offset. Float3 followed by
    // Float2 then get offsets 0 and 12, and the stride becomes 20.
    const bool automatic = desc.layout.buffers[a.buffer_index].stride == 0 && !explicit_offsets[a.buffer_index];
    p.offsets[i] = automatic ? packed[a.buffer_index] : a.offset;
    // The maximum keeps the furthest end when explicit offsets are out of order: a Float2 at 12
    // ends at 20, and a Float3 at 0 after it leaves 20 in place.
    packed[a.buffer_index] = std::max(packed[a.buffer_index], p.offsets[i] + size);
    p.buffer_used[a.buffer_index] = true;
  }
  for (int b = 0; b < max_vertex_buffers; ++b) {
    const int stride = desc.layout.buffers[b].stride;
    if (stride < 0) problem = "negative vertex stride";
    // A declared stride wins over the computed one; a buffer that no attribute uses and that
    // declares none gets 0.
    p.strides[b] = stride > 0 ? stride : packed[b];
  }
  p.depth = desc.depth;
  p.stencil = desc.stencil;
  // Defaults are resolved here, so the stored record holds the concrete choice.
  if (p.depth.compare == CompareFunc::Default) p.depth.compare = CompareFunc::Always;
  p.color_count = desc.color_count > 0 ? desc.color_count : 1;
  for (int i = 0; i < max_color_attachments; ++i) p.colors[i] = desc.colors[i];
  p.index_type = desc.index_type == IndexType::Default ? IndexType::None : desc.index_type;
  p.cull_mode = desc.cull_mode == CullMode::Default ? CullMode::None : desc.cull_mode;
  p.face_winding = desc.face_winding == FaceWinding::Default ? FaceWinding::CCW : desc.face_winding;
  p.alpha_to_coverage = desc.alpha_to_coverage;
  if (problem) log("pipeline '%s': %s", label, problem);
  slot->state = problem ? ResourceState::Failed : ResourceState::Valid;
  return {id};
}

void destroy_pipeline(Pipeline pipeline) {
  Device& d = device();
  // Drops the pipeline from the draw state if it is the current one, so apply_uniforms returns
  // early until another is applied.
  if (d.draw.pipeline_id == pipeline.id) {
    d.draw.pipeline_id = 0;
    d.draw.pipeline_valid = false;
  }
  d.pipelines.release(pipeline.id);
}

}  // namespace gpu::gl
