/*
 * Opens a display device, builds the images a frame is drawn into and shows the finished frame.
 * init_display returns a DisplayDevice for the first path that works, and the other functions take
 * their decisions from that record: its path and sample count shape the targets, and on Windows
 * its swap chain sends the work to Direct3D instead of OpenGL. rebuild_targets has to run before
 * frame_targets or final_image give anything usable, and again when the size changes. The gpu
 * layer must be up for as long as targets exist, which fixes the order in destroy_display.
 */
#include "app/display.h"
#include "app/display_targets.h"

#include <cmath>
#include <vector>

#include "platform/error.h"

#ifdef _WIN32
#include "app/display_d3d11.h"
#endif

namespace tidemere {
namespace {

struct PathRow {
  const char* name;
  int32_t driver_type;
  int32_t swap_effect;
};

// The fallback order: hardware first, then the software rasteriser.
constexpr PathRow window_paths[] = {
    {"hardware/window", driver_hardware, present_to_window},
    {"software/window", driver_software, present_to_window},
};
constexpr PathRow offscreen_paths[] = {
    {"hardware/offscreen", driver_hardware, present_none},
    {"software/offscreen", driver_software, present_none},
};

// Row 1 must stay the software row in both tables, as it is picked by index here.
const char* software_name(int32_t swap_effect) {
  return swap_effect == present_to_window ? window_paths[1].name : offscreen_paths[1].name;
}

// Sets the gpu layer up on the current context; false when it refuses the
// device (too old an OpenGL, missing clip control).
bool set_up_gpu(const gpu::Environment& environment) {
  gpu::Desc desc;
  desc.environment = environment;
  gpu::setup(desc);
  return gpu::isvalid();
}

// Asks the gpu layer about its formats, so the layer has to be set up already. Colour and depth
// must both multisample because they are attached to the same pass with the same sample count.
uint32_t choose_sample_count(bool software) {
  if (software) return 1;
  gpu::PixelFormatInfo color = gpu::query_pixelformat(gpu::PixelFormat::BGRA8);
  gpu::PixelFormatInfo depth = gpu::query_pixelformat(gpu::PixelFormat::DepthStencil);
  return color.msaa && depth.msaa ? 4 : 1;
}

}  // namespace

// Creation hands back a handle even when it failed; the failure shows only in the state, so each
// new target is checked right after it is made.
void check_target(gpu::Image image, const char* message) {
  if (gpu::query_image_state(image) != gpu::ResourceState::Valid) fail(message);
}

void check_target(gpu::View view, const char* message) {
  if (gpu::query_view_state(view) != gpu::ResourceState::Valid) fail(message);
}

gpu::Image make_target(int width, int height, gpu::PixelFormat format, int samples, const char* label) {
  gpu::ImageDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.sample_count = samples;
  desc.render_target = true;
  desc.label = label;
  return gpu::make_image(desc);
}

gpu::View make_attachment(gpu::ViewKind kind, gpu::Image image, const char* label) {
  gpu::ViewDesc desc;
  desc.kind = kind;
  desc.image = image;
  desc.label = label;
  return gpu::make_view(desc);
}

bool is_software_path(const RenderPath& path) { return path.driver_type == driver_software; }

DisplayDevice init_display(const DisplayRequest& request) {
  const bool windowed = request.x_window != 0;
  // Both tables have the same length, so the conditional yields an array the loop can walk. With
  // different lengths it would decay to a pointer and the loop would not compile.
  const auto& rows = windowed ? window_paths : offscreen_paths;
  std::string diagnostic;
#ifdef _WIN32
  {
    // The Direct3D attempt gets a record of its own, so nothing it leaves there reaches the OpenGL
    // attempts; only the diagnostic text carries over.
    DisplayDevice display;
    if (init_d3d11_display(request, display, diagnostic)) return display;
  }
#endif
  for (const PathRow& row : rows) {
    const bool software_row = row.driver_type == driver_software;
    if (request.warp && !software_row) continue;
    GlContextRequest context_request;
    context_request.x_display = request.x_display;
    context_request.x_window = request.x_window;
    context_request.force_software = software_row;
    DisplayDevice display;
    try {
      display.context = create_gl_context(context_request);
    } catch (const Error& error) {
      // No context came back, so there is nothing to destroy before the next row.
      diagnostic += std::string(" ") + row.name + "=" + error.what();
      continue;
    }
    display.render_path = {row.driver_type, row.swap_effect, row.name};
    // A machine without a GPU quietly gives Mesa's software rasteriser on
    // the hardware row: that is the software path, with its rules.
    if (display.context.software && !software_row) {
      display.render_path = {driver_software, row.swap_effect, software_name(row.swap_effect)};
    }
    display.adapter_name = display.context.renderer;
    // One sample to begin with, because the formats can be queried only after the layer is up; a
    // higher count is put in by the second set-up below.
    display.environment = gpu::Environment{gpu::PixelFormat::BGRA8, gpu::PixelFormat::DepthStencil, 1};
    if (!set_up_gpu(display.environment)) {
      // The layer goes down while its context still exists, then the context goes, so the next row
      // starts afresh.
      gpu::shutdown();
      destroy_gl_context(display.context);
      diagnostic += std::string(" ") + row.name + "=OpenGL 4.1";
      continue;
    }
    display.sample_count = choose_sample_count(is_software_path(display.render_path));
    if (display.sample_count != 1) {
      display.environment.sample_count = static_cast<int>(display.sample_count);
      set_up_gpu(display.environment);
    }
    return display;
  }
  // Reached when no row gave a device. The text then ends in entries such as "
  // software/window=OpenGL 4.1", one for each row tried.
  fail("D3D11 initialization failed:" + diagnostic);
}

void render_size(int width, int height, bool software, bool full_size, int* render_width, int* render_height) {
  int w = width;
  int h = height;
  // Multiplied as doubles, so large sides cannot overflow an int.
  const double pixels = static_cast<double>(width) * static_cast<double>(height);
  if (software && !full_size && pixels > static_cast<double>(software_pixel_cap)) {
    // Scaling both sides by the square root keeps the aspect ratio: 1920 x 1080 has 2073600
    // pixels, s = sqrt(518400 / 2073600) = 0.5, and the result is 960 x 540.
    const double s = std::sqrt(static_cast<double>(software_pixel_cap) / pixels);
    w = std::max(1L, std::lround(width * s));
    h = std::max(1L, std::lround(height * s));
  }
  *render_width = std::max(1, w);
  *render_height = std::max(1, h);
}

// Views go before the images they refer to. With the size back at 0, capture_frame reports a
// missing frame until targets are built again.
void release_targets(DisplayDevice& display) {
  gpu::destroy_view(display.color_view);
  gpu::destroy_view(display.resolve_view);
  gpu::destroy_view(display.depth_view);
  gpu::destroy_image(display.color_image);
  gpu::destroy_image(display.resolve_image);
  gpu::destroy_image(display.depth_image);
  display.color_view = display.resolve_view = display.depth_view = {};
  display.color_image = display.resolve_image = display.depth_image = {};
  display.render_width = display.render_height = 0;
}

void rebuild_targets(DisplayDevice& display, int width, int height, bool full_size) {
  release_targets(display);
  int w = 0;
  int h = 0;
  render_size(width, height, is_software_path(display.render_path), full_size, &w, &h);
#ifdef _WIN32
  // A Direct3D device without a window has no swap chain and takes the general route below.
  if (display.swap_chain) {
    rebuild_swap_chain_targets(display, w, h);
    return;
  }
#endif
  const int samples = static_cast<int>(display.sample_count);

  // The single-sampled colour image stands where the swap chain's back
  // buffer would: it is what gets presented and read back.
  gpu::Image back = make_target(w, h, gpu::PixelFormat::BGRA8, 1, "frame colour");
  // With several samples the scene is drawn into a separate multisampled image and resolved into
  // back; with one sample it is drawn into back directly.
  if (samples > 1) {
    display.resolve_image = back;
    check_target(display.resolve_image, "swap texture");
    display.resolve_view = make_attachment(gpu::ViewKind::ResolveAttachment, back, "frame resolve");
    check_target(display.resolve_view, "resolve target");
    display.color_image = make_target(w, h, gpu::PixelFormat::BGRA8, samples, "frame colour multisampled");
    check_target(display.color_image, "multisampled color");
  } else {
    display.color_image = back;
    check_target(display.color_image, "swap texture");
  }
  display.color_view = make_attachment(gpu::ViewKind::ColorAttachment, display.color_image, "frame colour");
  check_target(display.color_view, "color target");
  display.depth_image = make_target(w, h, gpu::PixelFormat::DepthStencil, samples, "frame depth");
  check_target(display.depth_image, "depth texture");
  display.depth_view = make_attachment(gpu::ViewKind::DepthStencilAttachment, display.depth_image, "frame depth");
  check_target(display.depth_view, "depth target");
  // Set last, so a check that fails above leaves the size at 0 and half-built targets are not
  // captured.
  display.render_width = w;
  display.render_height = h;
}

gpu::Swapchain frame_targets(const DisplayDevice& display) {
  gpu::Swapchain targets;
  targets.width = display.render_width;
  targets.height = display.render_height;
  targets.sample_count = static_cast<int>(display.sample_count);
  targets.color_format = gpu::PixelFormat::BGRA8;
  targets.depth_format = gpu::PixelFormat::DepthStencil;
  targets.color_view = display.color_view;
  targets.resolve_view = display.resolve_view;
  targets.depth_stencil_view = display.depth_view;
  return targets;
}

gpu::Image final_image(const DisplayDevice& display) {
  return display.sample_count > 1 ? display.resolve_image : display.color_image;
}

void present(DisplayDevice& display, int window_width, int window_height) {
#ifdef _WIN32
  if (display.swap_chain) {
    present_swap_chain(display);
    return;
  }
  if (display.d3d_device) return;  // off screen
#endif
  if (display.render_path.swap_effect != present_to_window) return;
  // The blit fills the back buffer and the swap shows it, so this order matters. The window size
  // is passed separately because a capped render is smaller than the window.
  gpu::blit_to_window(final_image(display), window_width, window_height);
  if (!swap_gl_buffers(display.context)) fail("present frame");
}

// Targets, gpu layer, device: each step needs what the later ones tear down. Resetting the record
// drops the stale path, names and handles.
void destroy_display(DisplayDevice& display) {
  release_targets(display);
  gpu::shutdown();
#ifdef _WIN32
  release_d3d11_device(display);
#endif
  destroy_gl_context(display.context);
  display = DisplayDevice{};
}

}  // namespace tidemere
