// Shared set-up for the graphics-layer tests: one device per test process (a
// surfaceless OpenGL context, or on Windows with TIDEMERE_GPU_BACKEND=d3d11 a
// Direct3D 11 device), a fresh graphics layer per test, and small helpers for
// off-screen targets and read-back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gpu/gpu.h"

namespace tidemere::test {

using Pixels = std::vector<uint8_t>;

struct Rgba {
  int r, g, b, a;
};

// A single-sampled colour render target with its attachment and texture views.
struct Target {
  gpu::Image image;
  gpu::View color;
  gpu::View texture;
  int width = 0;
  int height = 0;
  gpu::PixelFormat format = gpu::PixelFormat::RGBA8;
};

// Makes the process's device (once); an OpenGL context is left current.
void ensure_context();

// The backend these tests run against.
gpu::Backend backend_under_test();

// A layer description for the process's device (logger and pools unset).
gpu::Desc device_desc();

// Waits until the device has carried out everything issued so far.
void finish_device();

class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Messages the layer logged during this test.
  std::vector<std::string> log;
};

Target make_target(int width, int height, gpu::PixelFormat format = gpu::PixelFormat::RGBA8);
gpu::View make_depth_view(int width, int height, gpu::PixelFormat format, int sample_count = 1);

// A pass into the target's colour view (and depth view when given) clearing to a colour.
gpu::Pass clear_pass(const Target& target, gpu::Color clear, gpu::View depth = {});

Pixels read(const Target& target);
Rgba pixel(const Pixels& pixels, int width, int x, int y);

// The fragment stage shown through the full-screen vertex stage.
gpu::Shader make_fullscreen_shader(const char* fragment_source, const char* pair_name);

// A shader built from the solid-colour test program (position, colour, instance offset).
gpu::Shader make_solid_shader();

}  // namespace tidemere::test
