// Buffers of the OpenGL backend.
#include <algorithm>

#include "gpu/gl/gl_backend.h"
#include "gpu/gl/gl_formats.h"

namespace gpu::gl {

namespace {

// Unlisted usages, Immutable among them, count as static. The value is only a hint to the driver.
GLenum buffer_usage(Usage usage) {
  switch (usage) {
    case Usage::Dynamic: return GL_DYNAMIC_DRAW;
    case Usage::Stream: return GL_STREAM_DRAW;
    default: return GL_STATIC_DRAW;
  }
}

}  // namespace

Buffer make_buffer(const BufferDesc& desc) {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.buffers, "buffer", log);
  if (!id) return {};
  auto* slot = d.buffers.slot(id);
  BufferRecord& b = slot->item;
  // A refused buffer keeps its slot and id in the Failed state, so the caller can still query and
  // destroy it. Id 0 comes back only without a valid device or a slot.
  if (!describe_buffer(b, desc, SIZE_MAX)) {
    log("buffer '%s': size or data do not fit its usage", label_of(desc.label));
    slot->state = ResourceState::Failed;
    return {id};
  }
  clear_gl_errors();
  glGenBuffers(1, &b.name);
  // The copy-write target is read by no draw, so this leaves the vertex array's index buffer
  // binding alone.
  glBindBuffer(GL_COPY_WRITE_BUFFER, b.name);
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(b.size),
               b.usage == Usage::Immutable ? desc.data.ptr : nullptr, buffer_usage(b.usage));
  // Initial data may be shorter than the buffer. Passing it to glBufferData would read b.size
  // bytes from it, so storage comes first and only data.size bytes follow.
  if (b.usage != Usage::Immutable && desc.data.ptr && desc.data.size > 0)
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(desc.data.size), desc.data.ptr);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  slot->state = gl_succeeded("buffer", desc.label) ? ResourceState::Valid : ResourceState::Failed;
  return {id};
}

void update_buffer(Buffer buffer, Range data) {
  BufferRecord* b = device().buffers.valid(buffer.id);
  if (!b) return;
  if (b->usage == Usage::Immutable || !data.ptr || data.size == 0 || data.size > b->size) {
    log("update_buffer: the buffer is immutable or the data does not fit");
    return;
  }
  // Orphaning gives the driver fresh storage, so draws still reading the old
  // contents are not waited for.
  glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(b->size), nullptr, buffer_usage(b->usage));
  // Writing starts at offset 0. After the orphaning, bytes past data.size are undefined, not the
  // old contents.
  glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(data.size), data.ptr);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

void destroy_buffer(Buffer buffer) {
  Device& d = device();
  if (auto* slot = d.buffers.slot(buffer.id)) {
    if (slot->item.name) glDeleteBuffers(1, &slot->item.name);
    d.buffers.release(buffer.id);
  }
}

}  // namespace gpu::gl
