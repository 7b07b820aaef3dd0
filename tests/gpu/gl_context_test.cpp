// The OpenGL device: surfaceless for runs without an X server, on an X11
// window otherwise (a private Xvfb), and the blit that presents an image in
// the window the right way up.
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/gl/gl_api.h"
#include "gpu/gpu.h"
#include "platform/error.h"
#include "platform/gl_context.h"
#include "tests/platform/xvfb_server.h"

// Last: Xlib defines macros (None, Always, Bool) that clash with C++ names.
#include <X11/Xlib.h>

namespace tidemere {
namespace {

// Mesa's software driver keeps a few allocations that only its own static
// data points to. When the last EGL display is terminated the driver is
// unloaded and the leak checker reports them; a driver that stays loaded
// keeps them reachable, as they are in a normal process.
const bool driver_kept_loaded = [] {
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  return true;
}();

TEST(GlContextTest, RecognisesSoftwareRenderers) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa swrast", true},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

TEST(GlContextTest, SurfacelessContextNeedsNoDisplay) {
  testing::NoDisplay no_display;
  for (int round = 0; round < 2; ++round) {  // a second device after the first is gone
    GlContext context = create_gl_context({nullptr, 0, true});
    EXPECT_NE(context.egl_display, nullptr);
    EXPECT_NE(context.egl_context, nullptr);
    EXPECT_EQ(context.egl_surface, nullptr);
    EXPECT_FALSE(context.renderer.empty());
    EXPECT_TRUE(context.software);
    EXPECT_STREQ(std::getenv("LIBGL_ALWAYS_SOFTWARE"), "1");
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    EXPECT_GE(major * 10 + minor, 41);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_TRUE(swap_gl_buffers(context));
    EXPECT_NE(gl_proc_address("glClipControl"), nullptr);
    destroy_gl_context(context);
    EXPECT_EQ(context.egl_context, nullptr);
    EXPECT_TRUE(context.renderer.empty());
  }
}

TEST(GlContextTest, WindowNeedsItsDisplay) {
  EXPECT_THROW(create_gl_context({nullptr, 42, false}), Error);
}

// An image whose top half is red and bottom half blue appears that way up in
// the window, whose framebuffer rows count from the bottom.
TEST(GlContextTest, WindowContextPresentsImagesUpright) {
  testing::XvfbServer server;
  ASSERT_TRUE(server.running());
  Display* display = XOpenDisplay(server.display().c_str());
  ASSERT_NE(display, nullptr);
  const int width = 32, height = 16;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  {
    GlContext context = create_gl_context({display, window, false});
    EXPECT_NE(context.egl_surface, nullptr);
    gpu::setup({});
    ASSERT_TRUE(gpu::isvalid());
    std::vector<uint8_t> texels(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &texels[static_cast<size_t>((y * width + x) * 4)];
        p[0] = y < height / 2 ? 255 : 0;
        p[2] = y < height / 2 ? 0 : 255;
        p[3] = 255;
      }
    gpu::ImageDesc desc;
    desc.width = width;
    desc.height = height;
    desc.mips[0] = {texels.data(), texels.size()};
    const gpu::Image image = gpu::make_image(desc);
    // Stretched to twice the size and then exactly: both keep the halves.
    for (int scale : {2, 1}) {
      gpu::blit_to_window(image, width * scale, height * scale);
      std::vector<uint8_t> shown(static_cast<size_t>(width * height * 4));
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glReadBuffer(GL_BACK);
      glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
      // Window row 0 is the bottom: the lowest rows are the image's lower half.
      const int top_row = height - 1;
      EXPECT_EQ(shown[0], 0) << "scale " << scale;
      EXPECT_EQ(shown[2], 255) << "scale " << scale;
      if (scale == 1) {
        EXPECT_EQ(shown[static_cast<size_t>(top_row * width * 4)], 255);
        EXPECT_EQ(shown[static_cast<size_t>(top_row * width * 4 + 2)], 0);
      }
    }
    EXPECT_TRUE(swap_gl_buffers(context));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gpu::shutdown();
    destroy_gl_context(context);
  }
  // An id that names no window fails cleanly, and the connection stays usable.
  for (unsigned long stale : {window + 1000, 0x7FFFFFF0ul}) {
    try {
      create_gl_context({display, stale, false});
      ADD_FAILURE() << "a missing window gave a context";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "X window");
    }
  }
  GlContext again = create_gl_context({display, window, false});
  EXPECT_NE(again.egl_surface, nullptr);
  destroy_gl_context(again);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace tidemere
