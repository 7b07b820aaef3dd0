// Internal records of the OpenGL backend: the pooled resources and the one
// device state that every operation of gpu/gpu.h works on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/gl/gl_api.h"
#include "gpu/backend.h"
#include "gpu/pool.h"
#include "gpu/record_checks.h"
#include "gpu/gpu.h"

namespace gpu::gl {

struct BufferRecord {
  GLuint name = 0;
  BufferType type = BufferType::Vertex;
  Usage usage = Usage::Immutable;
  size_t size = 0;
};

struct ImageRecord {
  GLuint name = 0;
  GLenum target = GL_TEXTURE_2D;  // GL_TEXTURE_2D_MULTISAMPLE when sample_count > 1
  PixelFormat format = PixelFormat::RGBA8;
  int width = 0;
  int height = 0;
  int mip_levels = 1;
  int sample_count = 1;
  bool render_target = false;
  // The level range currently set on the texture; views narrow it when bound.
  int bound_base_level = 0;
  int bound_max_level = 0;
};

struct ViewRecord {
  ViewKind kind = ViewKind::Texture;
  uint32_t image_id = 0;
  int base_mip = 0;
  int mip_count = 1;
};

struct SamplerRecord {
  GLuint name = 0;
};

struct ShaderBlock {
  bool used = false;
  size_t size = 0;
};

// One combined texture + sampler as GL sees it: bound to its own texture unit.
struct ShaderPair {
  int unit = 0;
  int texture_slot = 0;
  int sampler_slot = 0;
};

struct ShaderRecord {
  GLuint program = 0;
  std::array<ShaderBlock, max_uniform_slots> blocks{};
  std::vector<ShaderPair> pairs;
};

struct PipelineRecord {
  uint32_t shader_id = 0;
  VertexLayout layout;
  std::array<int, max_vertex_buffers> strides{};  // with automatic strides filled in
  std::array<int, max_vertex_attributes> offsets{};
  bool buffer_used[max_vertex_buffers] = {};
  DepthState depth;
  StencilState stencil;
  int color_count = 1;
  ColorTargetState colors[max_color_attachments];
  IndexType index_type = IndexType::None;
  CullMode cull_mode = CullMode::None;
  FaceWinding face_winding = FaceWinding::CCW;
  bool alpha_to_coverage = false;
  std::string label;  // names the pipeline's stage in a cost breakdown
};

struct TimerRecord {
  GLuint name = 0;
  bool written = false;
};

// What begin_pass set up, needed by draws and by end_pass.
struct PassState {
  bool active = false;
  bool valid = false;  // attachments complete; draws are skipped otherwise
  int width = 0;
  int height = 0;
  int color_count = 0;
  std::array<uint32_t, max_color_attachments> resolve_views{};
};

// What apply_pipeline and apply_bindings left for the next draws.
struct DrawState {
  uint32_t pipeline_id = 0;
  bool pipeline_valid = false;
  bool bindings_valid = false;
  Bindings bindings;
};

// Uniform blocks are streamed into one buffer, each upload at a fresh
// offset. When the buffer is renewed (full, or a new frame) the blocks still
// bound are written again into the new storage, so a binding never points at
// contents that are gone.
struct UniformRing {
  GLuint name = 0;
  size_t size = 0;
  size_t offset = 0;
  size_t alignment = 256;
  std::array<std::vector<uint8_t>, max_uniform_slots> bound;  // empty: slot not bound
};

// The cost breakdown being recorded (see begin_stage_statistics): one time
// query, one fragment-count query and one passed-sample query per stage,
// read at the end.
struct StageQueries {
  std::string name;
  GLuint time = 0;
  GLuint fragments = 0;
  GLuint passed = 0;
  double cpu_seconds = 0;
  double wall_seconds = 0;  // from the drain before the stage to the one after it
};
struct StageRecorder {
  bool recording = false;
  bool has_statistics = false;  // ARB_pipeline_statistics_query
  double (*cpu_clock)() = nullptr;
  std::string group;
  std::string current;  // name of the open stage; empty: none open
  std::string pipeline; // label of the pipeline applied last
  double cpu_at_start = 0;
  double wall_at_start = 0;
  std::vector<StageQueries> stages;
};

// Closes the open stage (if recording) and opens one named group/name.
void stage_boundary(const char* pipeline_label);
// Before a draw while recording: opens a stage if a group mark closed it.
void stage_draw();

struct Device {
  bool valid = false;
  LogFunc logger = nullptr;
  void* logger_user = nullptr;
  Environment environment;

  Pool<BufferRecord> buffers;
  Pool<ImageRecord> images;
  Pool<ViewRecord> views;
  Pool<SamplerRecord> samplers;
  Pool<ShaderRecord> shaders;
  Pool<PipelineRecord> pipelines;
  Pool<TimerRecord> timers;

  GLuint vertex_array = 0;
  GLuint pass_framebuffer = 0;
  GLuint resolve_framebuffer = 0;
  GLuint read_framebuffer = 0;
  UniformRing uniforms;

  bool has_s3tc = false;
  bool has_anisotropy = false;
  float max_anisotropy = 1.0f;
  int max_samples = 1;

  PassState pass;
  DrawState draw;
  StageRecorder stages;
};

// Creating and adjusting textures binds them on this unit, which no
// texture-sampler pair uses, so the bindings of a draw are never disturbed.
inline constexpr GLenum scratch_texture_unit = GL_TEXTURE0 + max_texture_sampler_pairs + max_texture_slots;

Device& device();

inline const char* label_of(const char* label) { return label ? label : "(unlabelled)"; }

// GL errors are sticky until read: drain them before an operation so that
// gl_succeeded reports only what that operation caused (and names it).
void clear_gl_errors();
bool gl_succeeded(const char* what, const char* label);

// Formats a message and hands it to the logger (standard error by default).
// MinGW takes plain "printf" for the Microsoft runtime's dialect (no %zu);
// the program formats with the C99 one there too.
#ifdef __MINGW32__
void log(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

// Gives the uniform ring fresh storage and writes the blocks still bound
// into it (at the start of every frame).
void renew_uniform_ring(UniformRing& ring);

// Texture of a live texture view, or null; also narrows the image's level
// range to the view's.
const ImageRecord* image_of_view(uint32_t view_id, ViewKind kind);

}  // namespace gpu::gl
