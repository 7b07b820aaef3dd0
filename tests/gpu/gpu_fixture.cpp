/*
 * Gives each test a fresh graphics layer on top of a device that is made once and shared by the
 * whole process. SetUp makes sure the device exists before it hands the layer a description of it,
 * and TearDown shuts the layer down but leaves the device for the next test. backend_under_test
 * decides which device that is, and the other functions ask it, so they agree. The remaining
 * helpers build targets, passes and shaders on the running layer and therefore need SetUp to have
 * succeeded.
 */
#include "tests/gpu/gpu_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <d3d11.h>
#endif

#include "gpu/gl/gl_api.h"
#include "gpu_test_shaders/sample_texture.h"
#include "gpu_test_shaders/solid.h"
#include "platform/gl_context.h"

namespace tidemere::test {

#ifdef _WIN32
void register_test_hlsl();  // gpu_test_hlsl.cpp
#endif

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

#ifdef _WIN32
// Hardware first, then WARP, as the program tries them. Released when the
// process exits, so the device winds down before the process does (Wine's
// Direct3D otherwise may still be busy on its own thread then).
struct D3dDevice {
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  D3dDevice() {
    // Only this level is asked for, so hardware that cannot offer it fails here and the loop moves
    // on to WARP. If both fail, the pointers stay null and ensure_context reports it.
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    for (D3D_DRIVER_TYPE type : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}) {
      if (SUCCEEDED(D3D11CreateDevice(nullptr, type, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, &level, 1,
                                      D3D11_SDK_VERSION, &device, nullptr, &context)))
        break;
    }
    // Runs once, with the device, so the HLSL is in place before a test makes its first shader.
    register_test_hlsl();
  }
  ~D3dDevice() {
    if (context) {
      // Clearing the state drops the references held by bindings, and the flush lets destruction
      // that was put off take place, both while the context still exists. The device goes last.
      context->ClearState();
      context->Flush();
      context->Release();
    }
    if (device) device->Release();
  }
  // A copy would release the same two interfaces a second time.
  D3dDevice(const D3dDevice&) = delete;
  D3dDevice& operator=(const D3dDevice&) = delete;
};

D3dDevice& shared_d3d_device() {
  // Made on the first call, so a run on OpenGL never creates a Direct3D device.
  static D3dDevice d;
  return d;
}
#endif

void collect(const char* message, void* user) {
  // The user pointer is the running test's log, set in SetUp. The text is copied into a string, so
  // the message need not outlive the call.
  static_cast<std::vector<std::string>*>(user)->push_back(message);
}

}  // namespace

gpu::Backend backend_under_test() {
#ifdef _WIN32
  // An unset variable or another value means OpenGL.
  const char* chosen = std::getenv("TIDEMERE_GPU_BACKEND");
  if (chosen && std::strcmp(chosen, "d3d11") == 0) return gpu::Backend::D3D11;
#endif
  return gpu::Backend::OpenGL;
}

void ensure_context() {
#ifdef _WIN32
  if (backend_under_test() == gpu::Backend::D3D11) {
    ASSERT_NE(shared_d3d_device().device, nullptr);
    return;
  }
#endif
  ASSERT_NE(shared_context().egl_context, nullptr);
}

gpu::Desc device_desc() {
  gpu::Desc desc;
#ifdef _WIN32
  if (backend_under_test() == gpu::Backend::D3D11) {
    desc.d3d11_device = shared_d3d_device().device;
    desc.d3d11_device_context = shared_d3d_device().context;
  }
#endif
  return desc;
}

void finish_device() {
#ifdef _WIN32
  if (backend_under_test() == gpu::Backend::D3D11) {
    D3dDevice& d = shared_d3d_device();
    const D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
    ID3D11Query* event = nullptr;
    ASSERT_TRUE(SUCCEEDED(d.device->CreateQuery(&desc, &event)));
    d.context->End(event);
    BOOL done = FALSE;
    // S_FALSE means the event has not been reached yet. Passing 0 as the flags lets GetData flush
    // the queued commands; without a flush the wait might never end.
    while (d.context->GetData(event, &done, sizeof done, 0) == S_FALSE) {
    }
    event->Release();
    return;
  }
#endif
  glFinish();
}

void GpuTest::SetUp() {
  ensure_context();
  gpu::Desc desc = device_desc();
  desc.logger = collect;
  desc.logger_user = &log;
  gpu::setup(desc);
  ASSERT_TRUE(gpu::isvalid());
  ASSERT_EQ(gpu::query_backend(), backend_under_test());
}

void GpuTest::TearDown() {
  // What the layer said explains most failures.
  if (HasFailure())
    for (const std::string& message : log) std::fprintf(stderr, "gpu log: %s\n", message.c_str());
  // In a Direct3D run there is no current OpenGL context to ask. The error is read before
  // shutdown, so it speaks for the test and not for the clean-up.
  if (backend_under_test() == gpu::Backend::OpenGL) {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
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

// Sets no load action for depth, so a caller that needs a cleared depth buffer sets it on the
// returned pass.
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
  // The filler makes bytes that the read did not write stand out, where zeros could pass for
  // black.
  Pixels pixels(static_cast<size_t>(target.width * target.height * bytes), 0xEE);
  EXPECT_TRUE(gpu::read_image(target.image, pixels.data(), pixels.size()));
  return pixels;
}

Rgba pixel(const Pixels& pixels, int width, int x, int y) {
  // Four bytes per pixel are assumed, so an R8 target cannot be looked up here. In a picture 10
  // wide, pixel (3, 2) starts at (2 * 10 + 3) * 4 = 92.
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

gpu::Shader make_fullscreen_shader(const char* fragment_source, const char* pair_name) {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::sample_texture_vertex;
  desc.fragment_source = fragment_source;
  // Describes a single texture and sampler pair; a fragment stage that samples two maps needs its
  // own description.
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
