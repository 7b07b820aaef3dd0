// The OpenGL device: an EGL display, config and OpenGL 4.1 core context,
// either bound to a native X11 window (presented with a swap) or surfaceless
// (scripted runs with no X server; everything renders into framebuffer
// objects). This plays the role of the device and swap chain.
#pragma once

#include <cstdint>
#include <string>

namespace tidemere {

struct GlContext {
  void* egl_display = nullptr;  // EGLDisplay
  void* egl_config = nullptr;   // EGLConfig
  void* egl_context = nullptr;  // EGLContext
  void* egl_surface = nullptr;  // EGLSurface; null when surfaceless
  bool software = false;        // the renderer is a software rasteriser
  std::string renderer;         // GL_RENDERER, the adapter name
};

// Where the context should draw. x_display is the Xlib Display* of the
// window; x_window 0 asks for a surfaceless context.
struct GlContextRequest {
  void* x_display = nullptr;
  unsigned long x_window = 0;
  bool force_software = false;  // software rasteriser only (sets LIBGL_ALWAYS_SOFTWARE before EGL starts)
};

// Creates the display, context and (for a window) surface and makes the
// context current on the calling thread. Throws tidemere::Error with a short
// reason on failure; the caller adds the render-path name to its diagnostic.
GlContext create_gl_context(const GlContextRequest& request);

// Presents the window surface with vertical sync; no-op when surfaceless.
// Returns false when the swap failed.
bool swap_gl_buffers(const GlContext& context);

void destroy_gl_context(GlContext& context);

// True for Mesa's software rasterisers (llvmpipe, softpipe, swrast).
bool is_software_renderer(const std::string& gl_renderer);

// Resolves an OpenGL entry point through EGL.
void* gl_proc_address(const char* name);

}  // namespace tidemere
