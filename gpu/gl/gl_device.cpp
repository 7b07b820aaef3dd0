// Setup and shutdown of the OpenGL backend, its logger, and the capability
// and resource-state queries.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gpu/gl/gl_backend.h"
#include "gpu/gl/gl_formats.h"

namespace gpu::gl {

namespace {

// The one device of the process. log() reads the logger from it directly, so messages work before
// setup has marked it valid.
Device the_device;

constexpr int default_pool_size = 1024;
// 1 << 20 is 1,048,576 bytes, room for 4096 uploads of up to 256 bytes at an alignment of 256.
constexpr size_t uniform_ring_size = 1 << 20;

int pool_size(int requested) { return requested > 0 ? requested : default_pool_size; }

// Core profiles have no single extension string, so the names are compared one by one. Needs a
// current context.
bool has_gl_extension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (ext && std::strcmp(ext, name) == 0) return true;
  }
  return false;
}

}  // namespace

Device& device() { return the_device; }

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write_log(the_device.logger, the_device.logger_user, format, args);
  va_end(args);
}

// The cap of 16 ends the loop even when glGetError keeps returning an error, as it can without a
// usable context.
void clear_gl_errors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// Names the first pending error and drains the rest, so they are not blamed on the next operation.
// It is meaningful only if clear_gl_errors ran before the work being checked.
bool gl_succeeded(const char* what, const char* label) {
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return true;
  clear_gl_errors();
  log("%s '%s': OpenGL error 0x%04x", what, label_of(label), error);
  return false;
}

// Needs the GL context to be current. The valid flag is set only at the end, so each early return
// leaves a device on which the make functions return id 0.
void setup(const Desc& desc) {
  Device& d = device();
  if (d.valid) shutdown();
  // The reset comes before the logger is copied, so that failures further down reach the new
  // logger.
  d = Device{};
  d.logger = desc.logger;
  d.logger_user = desc.logger_user;
  d.environment = desc.environment;
  if (d.environment.sample_count < 1) d.environment.sample_count = 1;

#ifdef _WIN32
  if (!gl_loader::load_gl_entry_points()) {
    log("OpenGL 4.1 entry points are missing");
    return;
  }
#endif
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Contexts older than 3.0 do not know these two queries: they raise an error and leave 0.0,
  // which the version test then refuses. The error itself is dropped here.
  clear_gl_errors();
  // Versions compare as two digits: 4.1 becomes 41 and 4.5 becomes 45.
  if (major * 10 + minor < 41) {
    log("OpenGL 4.1 or newer is needed (context is %d.%d)", major, minor);
    return;
  }
  // Direct3D's clip conventions (depth 0..1, row 0 at the top) need clip
  // control: core in 4.5, and offered by Mesa for older versions too.
  if (major * 10 + minor < 45 && !has_gl_extension("GL_ARB_clip_control")) {
    log("GL_ARB_clip_control is missing");
    return;
  }
  d.has_s3tc = has_gl_extension("GL_EXT_texture_compression_s3tc");
  d.has_anisotropy = major * 10 + minor >= 46 || has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
                     has_gl_extension("GL_EXT_texture_filter_anisotropic");
  if (d.has_anisotropy) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &d.max_anisotropy);
  GLint samples = 1, color_samples = 1, depth_samples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &samples);
  glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &color_samples);
  glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &depth_samples);
  // One limit serves colour and depth images alike, so the smallest of the three counts. With 8, 8
  // and 4, for example, it is 4.
  d.max_samples = std::min(samples, std::min(color_samples, depth_samples));
  if (d.max_samples < 1) d.max_samples = 1;

  d.buffers.reset(pool_size(desc.buffer_pool_size));
  d.images.reset(pool_size(desc.image_pool_size));
  d.views.reset(pool_size(desc.view_pool_size));
  d.samplers.reset(pool_size(desc.sampler_pool_size));
  d.shaders.reset(pool_size(desc.shader_pool_size));
  d.pipelines.reset(pool_size(desc.pipeline_pool_size));
  d.timers.reset(default_pool_size);

  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glGenVertexArrays(1, &d.vertex_array);
  // Core profile draws need a vertex array. This one stays bound until shutdown, and
  // apply_bindings rewrites its attributes.
  glBindVertexArray(d.vertex_array);
  glGenFramebuffers(1, &d.pass_framebuffer);
  glGenFramebuffers(1, &d.resolve_framebuffer);
  glGenFramebuffers(1, &d.read_framebuffer);

  GLint alignment = 256;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
  // Offsets of uniform block bindings must be multiples of this value. 256 stands in when the
  // driver reports nothing usable.
  d.uniforms.alignment = alignment > 0 ? static_cast<size_t>(alignment) : 256;
  d.uniforms.size = uniform_ring_size;
  glGenBuffers(1, &d.uniforms.name);
  glBindBuffer(GL_UNIFORM_BUFFER, d.uniforms.name);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(d.uniforms.size), nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);

  // Rows are tightly packed in both directions. With GL's default alignment of 4, an R8 image 5
  // texels wide would be read as 8 bytes a row instead of 5.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  d.valid = glGetError() == GL_NO_ERROR;
  if (!d.valid) log("setup left an OpenGL error");
}

void shutdown() {
  Device& d = device();
  if (!d.valid) {
    d = Device{};
    return;
  }
  // The context must still be current here. Views and pipelines hold no GL objects, so their pools
  // need no pass. Records that failed early have name 0, which the delete calls ignore.
  d.shaders.for_each([](ShaderRecord& s) { glDeleteProgram(s.program); });
  d.samplers.for_each([](SamplerRecord& s) { glDeleteSamplers(1, &s.name); });
  d.images.for_each([](ImageRecord& i) { glDeleteTextures(1, &i.name); });
  d.buffers.for_each([](BufferRecord& b) { glDeleteBuffers(1, &b.name); });
  d.timers.for_each([](TimerRecord& t) { glDeleteQueries(1, &t.name); });
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &d.vertex_array);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &d.pass_framebuffer);
  glDeleteFramebuffers(1, &d.resolve_framebuffer);
  glDeleteFramebuffers(1, &d.read_framebuffer);
  glDeleteBuffers(1, &d.uniforms.name);
  // A program still in use is only marked for deletion, so releasing it here lets the driver free
  // it.
  glUseProgram(0);
  d = Device{};
}

bool isvalid() { return device().valid; }

Backend query_backend() { return Backend::OpenGL; }

PixelFormatInfo query_pixelformat(PixelFormat format) {
  const Device& d = device();
  PixelFormatInfo info;
  if (!d.valid) return info;
  // Multisampling is reported only from 4 samples up. A driver whose limit is 2 counts as having
  // none.
  const bool msaa = d.max_samples >= 4;
  switch (format) {
    case PixelFormat::R8:
    case PixelFormat::RGBA8:
    case PixelFormat::BGRA8:
      info = {true, true, true, true, msaa, false, false, format == PixelFormat::R8 ? 1 : 4};
      break;
    case PixelFormat::RGBA16F: info = {true, true, true, true, msaa, false, false, 8}; break;
    case PixelFormat::BC1:
    case PixelFormat::BC3:
      // Without S3TC the default info goes back, the same answer as for an unknown format or
      // before setup.
      if (d.has_s3tc) info = {true, true, false, false, false, false, true, 0};
      break;
    // Depth images are sampled as raw values (no comparison sampling here).
    case PixelFormat::Depth:
    case PixelFormat::DepthStencil:
      info = {true, false, true, false, msaa, true, false, 4};
      break;
    default: break;
  }
  return info;
}

ResourceState query_buffer_state(Buffer buffer) { return device().buffers.state(buffer.id); }
ResourceState query_image_state(Image image) { return device().images.state(image.id); }
ResourceState query_view_state(View view) { return device().views.state(view.id); }
ResourceState query_sampler_state(Sampler sampler) { return device().samplers.state(sampler.id); }
ResourceState query_shader_state(Shader shader) { return device().shaders.state(shader.id); }
ResourceState query_pipeline_state(Pipeline pipeline) { return device().pipelines.state(pipeline.id); }

}  // namespace gpu::gl
