// Uniform blocks in the OpenGL backend, streamed into one buffer.
#include <cstring>

#include "gpu/gl/gl_backend.h"

namespace gpu::gl {

namespace {

// Writes a block at the next free offset of the ring and binds it to its
// slot; false when the ring is full.
bool stream_block(UniformRing& ring, int slot, const void* data, size_t size) {
  const size_t offset = (ring.offset + ring.alignment - 1) / ring.alignment * ring.alignment;
  if (offset + size > ring.size) return false;
  glBindBuffer(GL_UNIFORM_BUFFER, ring.name);
  // Each region is written once between renewals, so no draw in flight can
  // still be reading it and the write need not synchronise.
  void* target = glMapBufferRange(GL_UNIFORM_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (target) {
    std::memcpy(target, data, size);
    glUnmapBuffer(GL_UNIFORM_BUFFER);
  }
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  if (!target) return false;
  glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(slot), ring.name, static_cast<GLintptr>(offset),
                    static_cast<GLsizeiptr>(size));
  ring.offset = offset + size;
  return true;
}

}  // namespace

// Fresh storage for the ring (draws already issued keep the old contents),
// with the blocks still bound written again.
void renew_uniform_ring(UniformRing& ring) {
  glBindBuffer(GL_UNIFORM_BUFFER, ring.name);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(ring.size), nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  ring.offset = 0;
  for (int slot = 0; slot < max_uniform_slots; ++slot) {
    const std::vector<uint8_t>& block = ring.bound[static_cast<size_t>(slot)];
    if (!block.empty()) stream_block(ring, slot, block.data(), block.size());
  }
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
  std::vector<uint8_t>& bound = ring.bound[static_cast<size_t>(slot)];
  bound.assign(static_cast<const uint8_t*>(data.ptr), static_cast<const uint8_t*>(data.ptr) + size);
  if (stream_block(ring, slot, data.ptr, size)) return;
  renew_uniform_ring(ring);  // writes this block too
}

}  // namespace gpu::gl
