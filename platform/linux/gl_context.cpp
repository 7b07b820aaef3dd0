// EGL bring-up of the OpenGL 4.1 core device, on an X11 window or surfaceless.
#include "platform/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/error.h"

namespace tidemere {

namespace {

// GL_RENDERER; spelled out so this file needs no OpenGL headers: the GL entry
// points are resolved through EGL like everything else.
constexpr unsigned int gl_renderer_name = 0x1F01;
using GetStringFunc = const unsigned char* (*)(unsigned int);

bool has_extension(const char* list, const char* name) {
  if (!list) return false;
  const size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[length] == ' ' || p[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

EGLDisplay open_x11_display(void* x_display) {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // EGL 1.5 core first, then the extension, then the legacy native-display call.
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYPROC>(eglGetProcAddress("eglGetPlatformDisplay"));
  if (get_platform_display && (has_extension(client, "EGL_KHR_platform_x11") ||
                               has_extension(client, "EGL_EXT_platform_x11"))) {
    EGLDisplay display = get_platform_display(EGL_PLATFORM_X11_KHR, x_display, nullptr);
    if (display != EGL_NO_DISPLAY) return display;
  }
  auto get_platform_display_ext =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_platform_display_ext && has_extension(client, "EGL_EXT_platform_x11")) {
    EGLDisplay display = get_platform_display_ext(EGL_PLATFORM_X11_EXT, x_display, nullptr);
    if (display != EGL_NO_DISPLAY) return display;
  }
  return eglGetDisplay(static_cast<EGLNativeDisplayType>(x_display));
}

EGLDisplay open_surfaceless_display() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!has_extension(client, "EGL_MESA_platform_surfaceless")) return EGL_NO_DISPLAY;
  auto get_platform_display_ext =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_platform_display_ext) return EGL_NO_DISPLAY;
  return get_platform_display_ext(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// Xlib reports a bad window through a process-wide callback; this flag is
// only touched between the two XSync calls of window_attributes.
std::atomic<bool> x_request_failed{false};

int note_x_error(Display*, XErrorEvent*) {
  x_request_failed = true;
  return 0;
}

// The window's attributes, or false when the id names no window. A stale id
// must fail here: the drivers do not survive a surface on a missing window.
bool window_attributes(Display* x_display, Window x_window, XWindowAttributes* attributes) {
  XSync(x_display, False);
  x_request_failed = false;
  auto previous = XSetErrorHandler(note_x_error);
  const Status status = XGetWindowAttributes(x_display, x_window, attributes);
  XSync(x_display, False);
  XSetErrorHandler(previous);
  return status != 0 && !x_request_failed;
}

// The window's own visual decides which configs can make a surface for it:
// prefer the config whose native visual matches, else the first offered.
EGLConfig choose_window_config(EGLDisplay display, const XWindowAttributes& window_attributes) {
  const EGLint attributes[] = {
      EGL_SURFACE_TYPE, EGL_WINDOW_BIT,  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
      EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
      EGL_BLUE_SIZE,    8,               EGL_NONE,
  };
  EGLint count = 0;
  if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count <= 0) return nullptr;
  std::vector<EGLConfig> configs(static_cast<size_t>(count));
  if (!eglChooseConfig(display, attributes, configs.data(), count, &count) || count <= 0) return nullptr;
  configs.resize(static_cast<size_t>(count));
  if (window_attributes.visual) {
    const VisualID visual = XVisualIDFromVisual(window_attributes.visual);
    for (EGLConfig config : configs) {
      EGLint id = 0;
      if (eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &id) &&
          static_cast<VisualID>(id) == visual)
        return config;
    }
  }
  return configs.front();
}

EGLConfig choose_offscreen_config(EGLDisplay display) {
  // Everything renders into framebuffer objects, so the config's own buffers
  // do not matter; surfaceless Mesa offers pbuffer configs.
  for (EGLint surface_type : {EGLint(EGL_PBUFFER_BIT), EGLint(0)}) {
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, surface_type, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, &config, 1, &count) && count > 0) return config;
  }
  return nullptr;
}

void release(GlContext& context) {
  auto display = static_cast<EGLDisplay>(context.egl_display);
  if (display != EGL_NO_DISPLAY && display != nullptr) {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context.egl_surface) eglDestroySurface(display, static_cast<EGLSurface>(context.egl_surface));
    if (context.egl_context) eglDestroyContext(display, static_cast<EGLContext>(context.egl_context));
    eglTerminate(display);
  }
  eglReleaseThread();
  context = GlContext{};
}

}  // namespace

bool is_software_renderer(const std::string& gl_renderer) {
  for (const char* name : {"llvmpipe", "softpipe", "swrast"})
    if (gl_renderer.find(name) != std::string::npos) return true;
  return false;
}

void* gl_proc_address(const char* name) {
  return reinterpret_cast<void*>(eglGetProcAddress(name));
}

namespace {

// A failed EGL call is reported by its error code, the way the render-path
// diagnostic lists each path's failure; other failures keep their reason.
[[noreturn]] void fail_egl(const char* reason) {
  const EGLint code = eglGetError();
  if (code == EGL_SUCCESS) fail(reason);
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(code));
  fail(text);
}

}  // namespace

GlContext create_gl_context(const GlContextRequest& request) {
  // Mesa reads this when the display is initialised, so it must be set first.
  if (request.force_software) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);

  const bool windowed = request.x_window != 0;
  if (windowed && !request.x_display) fail("EGL display");
  XWindowAttributes attributes{};
  if (windowed && !window_attributes(static_cast<Display*>(request.x_display),
                                     static_cast<Window>(request.x_window), &attributes))
    fail("X window");

  GlContext context;
  auto cleanup_and_fail = [&](const char* reason) {
    const EGLint code = eglGetError();
    release(context);
    if (code == EGL_SUCCESS) fail(reason);
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(code));
    fail(text);
  };

  EGLDisplay display = windowed ? open_x11_display(request.x_display) : open_surfaceless_display();
  if (display == EGL_NO_DISPLAY) fail_egl("EGL display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) fail_egl("EGL initialize");
  context.egl_display = display;

  if (!eglBindAPI(EGL_OPENGL_API)) cleanup_and_fail("EGL OpenGL API");

  EGLConfig config = windowed ? choose_window_config(display, attributes) : choose_offscreen_config(display);
  if (!config) cleanup_and_fail("EGL config");
  context.egl_config = config;

  const EGLint context_attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION, 4,
      EGL_CONTEXT_MINOR_VERSION, 1,
      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
      EGL_NONE,
  };
  EGLContext egl_context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
  if (egl_context == EGL_NO_CONTEXT) cleanup_and_fail("EGL context");
  context.egl_context = egl_context;

  EGLSurface surface = EGL_NO_SURFACE;
  if (windowed) {
    surface = eglCreateWindowSurface(display, config,
                                     static_cast<EGLNativeWindowType>(request.x_window), nullptr);
    if (surface == EGL_NO_SURFACE) cleanup_and_fail("EGL surface");
    context.egl_surface = surface;
  } else if (!has_extension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
    cleanup_and_fail("EGL surfaceless context");
  }

  if (!eglMakeCurrent(display, surface, surface, egl_context)) cleanup_and_fail("EGL make current");
  if (windowed) eglSwapInterval(display, 1);

  auto get_string = reinterpret_cast<GetStringFunc>(gl_proc_address("glGetString"));
  const unsigned char* renderer = get_string ? get_string(gl_renderer_name) : nullptr;
  if (!renderer) cleanup_and_fail("OpenGL renderer");
  context.renderer = reinterpret_cast<const char*>(renderer);
  context.software = request.force_software || is_software_renderer(context.renderer);
  return context;
}

bool swap_gl_buffers(const GlContext& context) {
  if (!context.egl_surface) return true;
  return eglSwapBuffers(static_cast<EGLDisplay>(context.egl_display),
                        static_cast<EGLSurface>(context.egl_surface)) == EGL_TRUE;
}

void destroy_gl_context(GlContext& context) { release(context); }

}  // namespace tidemere
