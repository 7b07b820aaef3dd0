/*
 * Tests the size rule for rendering and the life of a display device, from init_display through
 * rebuild_targets and present to destroy_display. The device tests clear the frame targets to teal
 * and read final_image back, so targets that exist but cannot be drawn to or read are caught as
 * well. They cover a device without a surface, one with multisampled targets and one that presents
 * to a window on a private X server. The last test also checks the error text when no path works.
 */
#include "app/display.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/window.h"
#include "tests/platform/keep_libraries_loaded.h"
#include "tests/platform/xvfb_server.h"

namespace tidemere {
namespace {

// The expected sizes follow from scaling both sides by the square root of 518,400 / (width x
// height) and rounding. For 1280x720 that factor is 0.75, giving 960x540; for 3000x200 it is about
// 0.9295, giving 2788.5 and 185.9, so 2789x186. A frame at or below the cap keeps its size. In the
// 10000000x1 case the height would round to 0 and is held at 1.
TEST(RenderSize, SoftwarePathsAreCappedOutsideCaptureAndRecordRuns) {
  struct Case {
    int width, height;
    bool software, full_size;
    int expected_width, expected_height;
  };
  const Case cases[] = {
      {1920, 1080, true, false, 960, 540},
      {1280, 720, true, false, 960, 540},    // 921,600 > 518,400
      {800, 600, true, false, 800, 600},
      {720, 720, true, false, 720, 720},     // exactly the cap
      {721, 720, true, false, 720, 720},     // 720.4998 and 719.5005 round to nearest
      {1281, 721, true, false, 960, 540},
      {3000, 200, true, false, 2789, 186},
      {3840, 2160, true, false, 960, 540},
      {10000000, 1, true, false, 2276840, 1},  // never below one pixel
      {1920, 1080, true, true, 1920, 1080},  // capture and record runs render at full size
      {3840, 2160, false, false, 3840, 2160},  // hardware is never capped
  };
  for (const Case& c : cases) {
    int w = 0;
    int h = 0;
    render_size(c.width, c.height, c.software, c.full_size, &w, &h);
    EXPECT_EQ(w, c.expected_width) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.expected_height) << c.width << "x" << c.height;
  }
}

// Clears the frame targets to a colour and reads the finished frame back.
std::vector<uint8_t> clear_and_read(const DisplayDevice& display, gpu::Color colour) {
  gpu::Pass pass;
  pass.action.colors[0].load_action = gpu::LoadAction::Clear;
  pass.action.colors[0].clear_value = colour;
  // The same call serves single-sampled and multisampled devices, since frame_targets also carries
  // the resolve view where there is one.
  pass.swapchain = frame_targets(display);
  gpu::begin_pass(pass);
  gpu::end_pass();
  gpu::commit();
  std::vector<uint8_t> pixels(size_t(display.render_width) * display.render_height * 4);
  // An ASSERT cannot be used in a function that returns a value. If the read fails the buffer may
  // keep its zeros, which do not match teal either.
  EXPECT_TRUE(gpu::read_image(final_image(display), pixels.data(), pixels.size()));
  return pixels;
}

// An empty buffer counts as a mismatch, so a frame of no pixels cannot pass.
bool all_pixels(const std::vector<uint8_t>& bgra, std::array<uint8_t, 4> expected) {
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    if (bgra[i] != expected[0] || bgra[i + 1] != expected[1] || bgra[i + 2] != expected[2] ||
        bgra[i + 3] != expected[3])
      return false;
  }
  return !bgra.empty();
}

const gpu::Color teal{16 / 255.0f, 128 / 255.0f, 160 / 255.0f, 1.0f};
// The same colour in the byte order of the BGRA8 targets: blue 160, green 128, red 16, alpha 255.
// The channels differ from one another, so swapped ones are noticed.
const std::array<uint8_t, 4> teal_bgra{160, 128, 16, 255};

TEST(Display, SurfacelessBringUpAndFrameTargets) {
  testing::NoDisplay no_display;
  // Without a surface both settings must end on the same software path. The second round also
  // shows that a device can be brought up again after destroy_display.
  for (bool warp : {false, true}) {
    SCOPED_TRACE(warp);
    DisplayRequest request;
    request.warp = warp;
    DisplayDevice display = init_display(request);
    testing::keep_libraries_loaded();
    EXPECT_EQ(display.render_path.name, "software/offscreen");
    EXPECT_EQ(display.render_path.driver_type, driver_software);
    EXPECT_EQ(display.render_path.swap_effect, present_none);
    EXPECT_TRUE(is_software_path(display.render_path));
    EXPECT_EQ(display.sample_count, 1u);
    EXPECT_EQ(display.environment.sample_count, 1);
    EXPECT_EQ(display.environment.color_format, gpu::PixelFormat::BGRA8);
    EXPECT_EQ(display.environment.depth_format, gpu::PixelFormat::DepthStencil);
    EXPECT_NE(display.adapter_name.find("llvmpipe"), std::string::npos) << display.adapter_name;
    EXPECT_TRUE(gpu::isvalid());

    rebuild_targets(display, 640, 360, false);
    EXPECT_EQ(display.render_width, 640);
    EXPECT_EQ(display.render_height, 360);
    gpu::Swapchain targets = frame_targets(display);
    EXPECT_EQ(targets.width, 640);
    EXPECT_EQ(targets.height, 360);
    EXPECT_EQ(targets.sample_count, 1);
    // With one sample per pixel there is nothing to resolve, so the view's id stays 0.
    EXPECT_EQ(targets.resolve_view.id, 0u);
    EXPECT_EQ(gpu::query_view_state(targets.color_view), gpu::ResourceState::Valid);
    EXPECT_EQ(gpu::query_view_state(targets.depth_stencil_view), gpu::ResourceState::Valid);
    EXPECT_TRUE(all_pixels(clear_and_read(display, teal), teal_bgra));

    // A resize: all targets are rebuilt, the old ones are gone, the software cap applies.
    gpu::View old_color = display.color_view;
    // The old handles are copied first because rebuild_targets puts new ones into the same fields.
    gpu::View old_depth = display.depth_view;
    rebuild_targets(display, 1920, 1080, false);
    EXPECT_NE(gpu::query_view_state(old_color), gpu::ResourceState::Valid);
    EXPECT_NE(gpu::query_view_state(old_depth), gpu::ResourceState::Valid);
    EXPECT_EQ(display.render_width, 960);
    EXPECT_EQ(display.render_height, 540);
    EXPECT_TRUE(all_pixels(clear_and_read(display, teal), teal_bgra));
    // The same size with the full-size flag set, as capture and record runs use it, is exempt from
    // the cap that gave 960x540 above.
    rebuild_targets(display, 1920, 1080, true);
    EXPECT_EQ(display.render_width, 1920);
    EXPECT_EQ(display.render_height, 1080);
    present(display, 1920, 1080);  // off-screen: nothing to present, and no error
    destroy_display(display);
    EXPECT_FALSE(gpu::isvalid());
  }
}

TEST(Display, MultisampledTargetsResolveIntoTheFinishedFrame) {
  testing::NoDisplay no_display;
  DisplayDevice display = init_display(DisplayRequest{});
  testing::keep_libraries_loaded();
  // The software device never chooses multisampling itself; ask for it to
  // exercise the hardware path's targets on this machine.
  display.sample_count = 4;
  // Both counts have to change together and before rebuild_targets: the environment goes to
  // gpu::setup, while display.sample_count belongs to the device whose targets are built.
  display.environment.sample_count = 4;
  gpu::Desc desc;
  desc.environment = display.environment;
  gpu::setup(desc);
  ASSERT_TRUE(gpu::isvalid());
  rebuild_targets(display, 320, 180, false);
  gpu::Swapchain targets = frame_targets(display);
  EXPECT_EQ(targets.sample_count, 4);
  EXPECT_EQ(gpu::query_view_state(targets.resolve_view), gpu::ResourceState::Valid);
  EXPECT_EQ(final_image(display).id, display.resolve_image.id);
  // The finished frame lives in an image of its own, apart from the multisampled one that is drawn
  // to. The read-back below finds teal only if ending the pass resolved the samples into it.
  EXPECT_NE(display.color_image.id, display.resolve_image.id);
  EXPECT_TRUE(all_pixels(clear_and_read(display, teal), teal_bgra));
  destroy_display(display);
}

TEST(Display, WindowPathsPresentAndAllFailuresAreListed) {
  testing::XvfbServer server;
  ASSERT_TRUE(server.running());
  WindowRequest window_request;
  window_request.width = 320;
  window_request.height = 180;
  NativeWindow window = create_window(window_request);
  show_window(window, false);

  DisplayRequest request;
  request.x_display = window.display;
  request.x_window = window.window;
  DisplayDevice display = init_display(request);
  testing::keep_libraries_loaded();
  EXPECT_EQ(display.render_path.name, "software/window");
  EXPECT_EQ(display.render_path.swap_effect, present_to_window);
  EXPECT_EQ(display.sample_count, 1u);
  // Targets smaller than the window, as on a capped software path: present
  // stretches the frame over the whole client area.
  rebuild_targets(display, 160, 90, false);
  EXPECT_TRUE(all_pixels(clear_and_read(display, teal), teal_bgra));
  present(display, 320, 180);
  // A second connection, opened through the DISPLAY variable, reads the window as another client
  // sees it. This checks what reached the X server and not what the device believes it sent.
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  XImage* shown = XGetImage(peer, window.window, 0, 0, 320, 180, AllPlanes, ZPixmap);
  ASSERT_NE(shown, nullptr);
  int wrong = 0;
  // A sample every 7 pixels in both directions gives 26 x 46 = 1196 points. They reach beyond the
  // 160x90 frame, so a frame copied without stretching would be caught.
  for (int y = 0; y < 180; y += 7) {
    for (int x = 0; x < 320; x += 7) {
      if (XGetPixel(shown, x, y) != 0x1080A0) ++wrong;  // 24-bit TrueColor 0xRRGGBB
    }
  }
  EXPECT_EQ(wrong, 0);
  XDestroyImage(shown);
  XCloseDisplay(peer);
  // The device goes before its window. The window itself stays until the end, because the failing
  // requests below still use its id.
  destroy_display(display);

  // A window without its X connection: every window path fails, and each
  // is listed with its reason.
  struct Case {
    bool warp;
    const char* message;
  };
  // Without warp the hardware path is tried first and then the software path, and the message
  // lists them in that order. With warp only the software path is tried.
  const Case cases[] = {
      {false, "D3D11 initialization failed: hardware/window=EGL display software/window=EGL display"},
      {true, "D3D11 initialization failed: software/window=EGL display"},
  };
  for (const Case& c : cases) {
    DisplayRequest broken;
    broken.x_window = window.window;
    broken.warp = c.warp;
    try {
      init_display(broken);
      // Reached only when init_display returns normally; without this line a wrongly working path
      // would pass unnoticed.
      ADD_FAILURE() << "no path can work";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  destroy_window(window);
}

}  // namespace
}  // namespace tidemere
