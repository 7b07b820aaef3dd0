// GPU timestamps of the OpenGL backend: written into the command stream,
// asked for later without waiting.
#include "gpu/gl/gl_backend.h"

namespace gpu::gl {

// Keeps GL timestamp queries in a pool and polls them without blocking. write_timestamp queues a
// query and marks it written; timestamp_ready reports false until that has happened and the result
// has arrived.
TimerQuery make_timer_query() {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.timers, "timer query", log);
  if (!id) return {};
  auto* slot = d.timers.slot(id);
  glGenQueries(1, &slot->item.name);
  slot->state = slot->item.name ? ResourceState::Valid : ResourceState::Failed;
  return {id};
}

void destroy_timer_query(TimerQuery query) {
  Device& d = device();
  if (auto* slot = d.timers.slot(query.id)) {
    glDeleteQueries(1, &slot->item.name);
    d.timers.release(query.id);
  }
}

void write_timestamp(TimerQuery query) {
  TimerRecord* timer = device().timers.valid(query.id);
  if (!timer) return;
  glQueryCounter(timer->name, GL_TIMESTAMP);
  timer->written = true;
}

bool timestamp_ready(TimerQuery query, uint64_t* nanoseconds) {
  TimerRecord* timer = device().timers.valid(query.id);
  // A generated name becomes a query object only on first use, so asking about an unwritten one
  // would be a GL error.
  if (!timer || !timer->written) return false;
  GLint available = 0;
  glGetQueryObjectiv(timer->name, GL_QUERY_RESULT_AVAILABLE, &available);
  if (!available) return false;
  GLuint64 value = 0;
  // Fetching the result waits if it is not there yet, hence the availability check first.
  glGetQueryObjectui64v(timer->name, GL_QUERY_RESULT, &value);
  if (nanoseconds) *nanoseconds = value;
  return true;
}

}  // namespace gpu::gl
