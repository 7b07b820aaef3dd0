// Single-sampled BGRA8 colour and depth targets of one size, the software
// path's frame targets, for the frame benchmarks.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/gpu.h"

namespace tidemere {

// Bundles two offscreen images, the views that attach them and a swapchain naming those views, so
// a frame can be rendered without a window and read back into pixels. make_frame_targets fills the
// whole struct and needs the graphics layer set up first. No destructor is declared here, so the
// caller ends with destroy_frame_targets.
struct FrameTargets {
  gpu::Image colour, depth;
  gpu::View colour_view, depth_view;
  gpu::Swapchain swapchain;
  std::vector<uint8_t> pixels;  // room for one read-back
};

inline FrameTargets make_frame_targets(int width, int height) {
  FrameTargets t;
  auto image = [&](gpu::PixelFormat format, const char* label) {
    gpu::ImageDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.render_target = true;
    desc.label = label;
    return gpu::make_image(desc);
  };
  t.colour = image(gpu::PixelFormat::BGRA8, "bench colour");
  t.depth = image(gpu::PixelFormat::DepthStencil, "bench depth");
  t.colour_view = gpu::make_view({gpu::ViewKind::ColorAttachment, t.colour, 0, 0, "bench colour"});
  t.depth_view = gpu::make_view({gpu::ViewKind::DepthStencilAttachment, t.depth, 0, 0, "bench depth"});
  t.swapchain.width = width;
  t.swapchain.height = height;
  // Sample count and formats describe the images made above; change them together.
  t.swapchain.sample_count = 1;
  t.swapchain.color_format = gpu::PixelFormat::BGRA8;
  t.swapchain.depth_format = gpu::PixelFormat::DepthStencil;
  t.swapchain.color_view = t.colour_view;
  t.swapchain.depth_stencil_view = t.depth_view;
  // Four bytes per BGRA8 pixel: 960 x 540 needs 2,073,600 bytes.
  t.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return t;
}

// Views go before the images they refer to.
inline void destroy_frame_targets(FrameTargets& t) {
  gpu::destroy_view(t.colour_view);
  gpu::destroy_view(t.depth_view);
  gpu::destroy_image(t.colour);
  gpu::destroy_image(t.depth);
}

}  // namespace tidemere
