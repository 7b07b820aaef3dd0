#include "tests/gpu/gpu_fixture.h"

#include <cstdlib>

#include "gpu/gl/gl_api.h"
#include "gpu_test_shaders/sample_texture.h"
#include "gpu_test_shaders/solid.h"
#include "platform/gl_context.h"

namespace tidemere::test {

namespace {

// The context lives for the whole test process: creating an EGL display per
// test would only slow the suite down.
GlContext& shared_context() {
  static GlContext context = [] {
#ifndef _WIN32
    // Surfaceless EGL; a Windows context always lives on the desktop.
    unsetenv("DISPLAY");
#endif
    return create_gl_context(GlContextRequest{});
  }();
  return context;
}

void collect(const char* message, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(message);
}

}  // namespace

void ensure_context() { ASSERT_NE(shared_context().egl_context, nullptr); }

void GpuTest::SetUp() {
  ensure_context();
  gpu::Desc desc;
  desc.logger = collect;
  desc.logger_user = &log;
  gpu::setup(desc);
  ASSERT_TRUE(gpu::isvalid());
}

void GpuTest::TearDown() {
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  gpu::shutdown();
  EXPECT_FALSE(gpu::isvalid());
}

Target make_target(int width, int height, gpu::PixelFormat format) {
  Target t;
  t.width = width;
  t.height = height;
  t.format = format;
  gpu::ImageDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.render_target = true;
  t.image = gpu::make_image(desc);
  t.color = gpu::make_view({gpu::ViewKind::ColorAttachment, t.image});
  t.texture = gpu::make_view({gpu::ViewKind::Texture, t.image});
  return t;
}

gpu::View make_depth_view(int width, int height, gpu::PixelFormat format, int sample_count) {
  gpu::ImageDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.sample_count = sample_count;
  desc.render_target = true;
  return gpu::make_view({gpu::ViewKind::DepthStencilAttachment, gpu::make_image(desc)});
}

gpu::Pass clear_pass(const Target& target, gpu::Color clear, gpu::View depth) {
  gpu::Pass pass;
  pass.attachments.colors[0] = target.color;
  pass.attachments.depth_stencil = depth;
  pass.action.colors[0].load_action = gpu::LoadAction::Clear;
  pass.action.colors[0].clear_value = clear;
  return pass;
}

Pixels read(const Target& target) {
  const int bytes = target.format == gpu::PixelFormat::R8 ? 1 : 4;
  Pixels pixels(static_cast<size_t>(target.width * target.height * bytes), 0xEE);
  EXPECT_TRUE(gpu::read_image(target.image, pixels.data(), pixels.size()));
  return pixels;
}

Rgba pixel(const Pixels& pixels, int width, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

gpu::Shader make_fullscreen_shader(const char* fragment_source, const char* pair_name) {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::sample_texture_vertex;
  desc.fragment_source = fragment_source;
  desc.pairs[0] = {gpu::ShaderStage::Fragment, 0, 0, pair_name};
  return gpu::make_shader(desc);
}

gpu::Shader make_solid_shader() {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::solid_vertex;
  desc.fragment_source = shaders::solid_fragment;
  return gpu::make_shader(desc);
}

}  // namespace tidemere::test
