// The cost breakdown of the OpenGL backend: a time-elapsed and a
// fragment-count query around each stage, with the device drained at every
// boundary so that a binning rasteriser works through one stage at a time.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "gpu/gl/gl_backend.h"

#ifndef GL_FRAGMENT_SHADER_INVOCATIONS
#define GL_FRAGMENT_SHADER_INVOCATIONS 0x82F4
#endif

namespace gpu::gl {

namespace {

bool has_extension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (e && std::strcmp(e, name) == 0) return true;
  }
  return false;
}

double cpu_now(const StageRecorder& r) { return r.cpu_clock ? r.cpu_clock() : 0.0; }

double wall_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void close_stage(StageRecorder& r) {
  if (r.current.empty()) return;
  glEndQuery(GL_TIME_ELAPSED);
  glEndQuery(GL_SAMPLES_PASSED);
  if (r.has_statistics) glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS);
  glFinish();
  r.stages.back().cpu_seconds = cpu_now(r) - r.cpu_at_start;
  r.stages.back().wall_seconds = wall_now() - r.wall_at_start;
  r.current.clear();
}

void open_stage(StageRecorder& r, const std::string& name) {
  glFinish();
  StageQueries q;
  q.name = name;
  glGenQueries(1, &q.time);
  glGenQueries(1, &q.passed);
  if (r.has_statistics) glGenQueries(1, &q.fragments);
  r.cpu_at_start = cpu_now(r);
  r.wall_at_start = wall_now();
  glBeginQuery(GL_TIME_ELAPSED, q.time);
  glBeginQuery(GL_SAMPLES_PASSED, q.passed);
  if (r.has_statistics) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS, q.fragments);
  r.stages.push_back(q);
  r.current = name;
}

}  // namespace

void stage_draw() {
  StageRecorder& r = device().stages;
  if (r.current.empty() && !r.pipeline.empty()) stage_boundary(r.pipeline.c_str());
}

void stage_boundary(const char* pipeline_label) {
  StageRecorder& r = device().stages;
  r.pipeline = pipeline_label;
  const std::string name = r.group + "/" + pipeline_label;
  if (name == r.current) return;
  close_stage(r);
  open_stage(r, name);
}

void begin_stage_statistics(double (*cpu_clock)()) {
  Device& d = device();
  if (!d.valid) return;
  StageRecorder& r = d.stages;
  r = {};
  r.recording = true;
  r.has_statistics = has_extension("GL_ARB_pipeline_statistics_query");
  r.cpu_clock = cpu_clock;
}

void mark_stage_group(const char* group) {
  StageRecorder& r = device().stages;
  if (!r.recording || r.group == label_of(group)) return;
  r.group = label_of(group);
  // The next pipeline change or draw opens the group's first stage.
  close_stage(r);
}

std::vector<StageStatistics> end_stage_statistics() {
  StageRecorder& r = device().stages;
  std::vector<StageStatistics> out;
  if (!r.recording) return out;
  close_stage(r);
  for (const StageQueries& q : r.stages) {
    GLuint64 ns = 0, fragments = 0, passed = 0;
    glGetQueryObjectui64v(q.time, GL_QUERY_RESULT, &ns);
    // The device worked on the stage only between the two drains around it.
    // llvmpipe counts a raster thread that drew no tile of the stage (a
    // target smaller than a tile per thread, such as the light shafts' map)
    // as having started at zero, which would make the stage last since boot.
    ns = std::min<GLuint64>(ns, static_cast<GLuint64>(q.wall_seconds * 1e9));
    if (q.fragments) glGetQueryObjectui64v(q.fragments, GL_QUERY_RESULT, &fragments);
    glGetQueryObjectui64v(q.passed, GL_QUERY_RESULT, &passed);
    glDeleteQueries(1, &q.time);
    glDeleteQueries(1, &q.passed);
    if (q.fragments) glDeleteQueries(1, &q.fragments);
    StageStatistics* entry = nullptr;
    for (StageStatistics& s : out) {
      if (s.name == q.name) entry = &s;
    }
    if (!entry) {
      out.push_back({q.name});
      entry = &out.back();
    }
    entry->device_ms += static_cast<double>(ns) * 1e-6;
    entry->fragments += fragments;
    entry->passed += passed;
    entry->cpu_ms += q.cpu_seconds * 1e3;
  }
  r = {};
  return out;
}

}  // namespace gpu::gl
