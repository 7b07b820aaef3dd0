// The display device: on Windows the Direct3D 11 device and swap chain
// (display_d3d11.h), else (and on Windows when Direct3D cannot take the
// programs) the OpenGL device: an EGL or WGL context on the main window, or
// surfaceless when there is no X server. Also the render path it runs on, the
// multisample count, and the three frame targets the renderer draws into
// each frame, kept at the window's size.
//
// Bring-up order in the shell:
//   DisplayDevice display = init_display(request);   // device + gpu layer
//   load the aquarium asset pack with display.environment and
//     is_software_path(display.render_path)           // the caller's step
//   each frame: if targets are stale, rebuild_targets(display, w, h, full_size);
//     render into frame_targets(display); capture; present(display, w, h).
#pragma once

#include <cstdint>
#include <string>

#include "gpu/gpu.h"
#include "platform/gl_context.h"

namespace tidemere {

// The driver-type and presentation codes of a render path.
inline constexpr int32_t driver_hardware = 1;
inline constexpr int32_t driver_software = 5;  // Mesa's llvmpipe, softpipe or swrast
inline constexpr int32_t present_to_window = 1;  // blit and buffer swap on the window surface
inline constexpr int32_t present_none = 0;       // off-screen: frames are only read back

struct RenderPath {
  int32_t driver_type = 0;
  int32_t swap_effect = present_none;  // Direct3D paths: the DXGI swap effect
  // OpenGL: "hardware/window", "software/window", "hardware/offscreen",
  // "software/offscreen"; Direct3D 11: "hardware/flip", "hardware/discard",
  // "warp/flip", "warp/discard", "hardware/offscreen", "warp/offscreen".
  std::string name;
};

// Software rasterisers render at most this many pixels outside capture and
// record runs; the window is stretched on present.
inline constexpr int64_t software_pixel_cap = 518400;  // 960 x 540

struct DisplayDevice {
  GlContext context;            // the OpenGL device; its surface plays the swap chain's role
  void* d3d_device = nullptr;   // Direct3D 11 (Windows): ID3D11Device, null on the OpenGL paths
  void* d3d_context = nullptr;  // its immediate ID3D11DeviceContext
  void* swap_chain = nullptr;   // IDXGISwapChain of the main window, null off screen
  RenderPath render_path;       // the path that succeeded
  uint32_t sample_count = 1;    // 4 or 1
  std::string adapter_name;     // the adapter's description (GL_RENDERER on OpenGL), for the benchmark report
  gpu::Environment environment; // handed to the gpu layer (BGRA8, depth-stencil, sample count)
  // Frame targets.
  gpu::Image color_image;       // drawn into; multisampled when sample_count > 1
  gpu::Image resolve_image;     // single-sampled result when multisampling, else none
  gpu::Image depth_image;
  gpu::View color_view;
  gpu::View resolve_view;       // none when not multisampling
  gpu::View depth_view;
  int render_width = 0;         // size of the frame targets in pixels
  int render_height = 0;
};

struct DisplayRequest {
  void* x_display = nullptr;    // the main window's Display*; null: no X server
  unsigned long x_window = 0;   // the main window; 0: off-screen paths only
  bool warp = false;            // software paths only (--warp)
};

// Tries the render paths in their fixed order (window paths when a window is
// given, else off-screen ones; only the software rows with warp): on Windows
// the Direct3D 11 paths first, then the OpenGL ones, keeping the first that
// gives a device the gpu layer accepts (on Direct3D, one whose compiler
// takes every program). A hardware
// attempt that lands on a software rasteriser counts as the software path.
// Decides the sample count (4 only on a hardware path whose colour and depth
// formats both multisample) and leaves the gpu layer set up with
// display.environment, so the asset-pack loader can create resources at once
// (setting the layer up again with the same environment is harmless before
// the first rebuild_targets). Throws Error("D3D11 initialization failed:" +
// one " path=reason" entry per failed path) when no path works, and the
// Direct3D set-up errors of display_d3d11.h.
DisplayDevice init_display(const DisplayRequest& request);

// True for a path on a software rasteriser (the reduced-cost rules apply).
bool is_software_path(const RenderPath& path);

// The frame-target size for a client size: software paths outside capture
// and record runs (full_size false) are scaled to at most software_pixel_cap
// pixels, each side rounded to nearest (halves away from zero), at least 1.
void render_size(int width, int height, bool software, bool full_size, int* render_width, int* render_height);

// Destroys the old frame targets and builds new ones for the client size
// (see render_size). Errors: "swap texture", "resolve target",
// "multisampled color", "color target", "depth texture", "depth target".
void rebuild_targets(DisplayDevice& display, int width, int height, bool full_size);

// The frame-target descriptor the renderer's main pass draws into.
gpu::Swapchain frame_targets(const DisplayDevice& display);

// The single-sampled image holding the finished frame (the resolve image
// when multisampling, else the colour image): what is presented and captured.
gpu::Image final_image(const DisplayDevice& display);

// Window paths: stretches the finished frame over the window's client area
// and swaps (presents the swap chain) with vertical sync (Error "present
// frame" when that fails). Off-screen paths present nothing.
void present(DisplayDevice& display, int window_width, int window_height);

// Destroys the frame targets (the gpu layer stays up).
void release_targets(DisplayDevice& display);

// Shuts the gpu layer down and destroys the device; the record is left empty.
void destroy_display(DisplayDevice& display);

}  // namespace tidemere
