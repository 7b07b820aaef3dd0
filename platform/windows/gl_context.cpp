// WGL bring-up of the OpenGL 4.1 core device on Windows. The fields of
// GlContext keep the WGL objects: egl_display the device context (HDC),
// egl_context the rendering context (HGLRC), egl_surface the window that is
// presented (null off-screen), egl_config the hidden window that carries an
// off-screen context's pixel format (null for a window).
#include "platform/gl_context.h"

#include <windows.h>

#include <GL/gl.h>
#include <GL/wglext.h>

#include "platform/error.h"
#include "platform/windows/window_queue.h"

namespace tidemere {
namespace {

HMODULE opengl_module() {
  static HMODULE module = LoadLibraryW(L"opengl32.dll");
  return module;
}

bool set_pixel_format(HDC dc) {
  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof(format);
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  format.cAlphaBits = 8;
  format.cDepthBits = 24;
  format.cStencilBits = 8;
  format.iLayerType = PFD_MAIN_PLANE;
  const int index = ChoosePixelFormat(dc, &format);
  return index != 0 && SetPixelFormat(dc, index, &format);
}

void release(GlContext& context) {
  if (context.egl_context) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(static_cast<HGLRC>(context.egl_context));
  }
  HWND window = static_cast<HWND>(context.egl_surface ? context.egl_surface : context.egl_config);
  if (context.egl_display && window) ReleaseDC(window, static_cast<HDC>(context.egl_display));
  if (context.egl_config) DestroyWindow(static_cast<HWND>(context.egl_config));
  context = GlContext{};
}

}  // namespace

GlContext create_gl_context(const GlContextRequest& request) {
  // Windows has no switch for a software rasteriser under an installed
  // driver: a request for one is honoured by the renderer check below only.
  const bool windowed = request.x_window != 0;
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.x_window));
  if (windowed && !IsWindow(window)) fail("native window");

  GlContext context;
  auto cleanup_and_fail = [&](const char* reason) {
    release(context);
    fail(reason);
  };
  if (!windowed) {
    // An off-screen context still needs a window for its pixel format; it
    // is never shown and everything draws into framebuffer objects.
    window = CreateWindowExW(0, tidemere_window_class(), L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (!window) fail("WGL window");
    context.egl_config = window;
  } else {
    context.egl_surface = window;
  }
  HDC dc = GetDC(window);
  if (!dc) cleanup_and_fail("WGL device context");
  context.egl_display = dc;
  if (!set_pixel_format(dc)) cleanup_and_fail("WGL pixel format");

  // wglCreateContextAttribsARB is only reachable through a first, legacy context.
  HGLRC legacy = wglCreateContext(dc);
  if (!legacy || !wglMakeCurrent(dc, legacy)) {
    if (legacy) wglDeleteContext(legacy);
    cleanup_and_fail("WGL context");
  }
  auto create_attribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
      reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
  const int attributes[] = {
      WGL_CONTEXT_MAJOR_VERSION_ARB, 4,
      WGL_CONTEXT_MINOR_VERSION_ARB, 1,
      WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
      0,
  };
  HGLRC core = create_attribs ? create_attribs(dc, nullptr, attributes) : nullptr;
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(legacy);
  if (!core) cleanup_and_fail("WGL core context");
  context.egl_context = core;
  if (!wglMakeCurrent(dc, core)) cleanup_and_fail("WGL make current");
  if (windowed) {
    auto swap_interval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
    if (swap_interval) swap_interval(1);
  }
  const GLubyte* renderer = glGetString(GL_RENDERER);
  if (!renderer) cleanup_and_fail("OpenGL renderer");
  context.renderer = reinterpret_cast<const char*>(renderer);
  context.software = request.force_software || is_software_renderer(context.renderer);
  return context;
}

bool swap_gl_buffers(const GlContext& context) {
  if (!context.egl_surface) return true;
  return SwapBuffers(static_cast<HDC>(context.egl_display)) != FALSE;
}

void destroy_gl_context(GlContext& context) { release(context); }

bool is_software_renderer(const std::string& gl_renderer) {
  // Mesa's rasterisers (which Wine forwards to on a machine without a GPU)
  // and Microsoft's own OpenGL 1.1 renderer.
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "GDI Generic"})
    if (gl_renderer.find(name) != std::string::npos) return true;
  return false;
}

void* gl_proc_address(const char* name) {
  // wglGetProcAddress knows only what is newer than OpenGL 1.1 (and some
  // drivers answer 1, 2, 3 or -1 for "no"); the rest is exported by opengl32.dll.
  void* address = reinterpret_cast<void*>(wglGetProcAddress(name));
  const auto value = reinterpret_cast<intptr_t>(address);
  if (value >= -1 && value <= 3) {
    address = reinterpret_cast<void*>(GetProcAddress(opengl_module(), name));
  }
  return address;
}

}  // namespace tidemere
