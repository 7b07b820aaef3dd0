// The Direct3D 11 display on a real Win32 window: the device and swap chain
// along the render paths, the frame targets on the back buffer (4 samples
// off WARP, resolved into the back buffer), read-back before present,
// resizes and the software-rasteriser cap. This executable links no
// aquarium program, so the device's compiler has nothing to refuse and the
// Direct3D paths are the ones taken.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/display.h"
#include "platform/window.h"

namespace tidemere {
namespace {

std::vector<uint8_t> clear_and_read(const DisplayDevice& display, gpu::Color colour) {
  gpu::Pass pass;
  pass.action.colors[0].load_action = gpu::LoadAction::Clear;
  pass.action.colors[0].clear_value = colour;
  pass.swapchain = frame_targets(display);
  gpu::begin_pass(pass);
  gpu::end_pass();
  gpu::commit();
  std::vector<uint8_t> pixels(size_t(display.render_width) * display.render_height * 4);
  EXPECT_TRUE(gpu::read_image(final_image(display), pixels.data(), pixels.size()));
  return pixels;
}

bool all_pixels(const std::vector<uint8_t>& bgra, std::array<uint8_t, 4> expected) {
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    if (bgra[i] != expected[0] || bgra[i + 1] != expected[1] || bgra[i + 2] != expected[2] ||
        bgra[i + 3] != expected[3])
      return false;
  }
  return !bgra.empty();
}

const gpu::Color teal{16 / 255.0f, 128 / 255.0f, 160 / 255.0f, 1.0f};
const std::array<uint8_t, 4> teal_bgra{160, 128, 16, 255};
const gpu::Color coral{240 / 255.0f, 96 / 255.0f, 64 / 255.0f, 1.0f};
const std::array<uint8_t, 4> coral_bgra{64, 96, 240, 255};

class D3d11Display : public testing::Test {
 protected:
  void SetUp() override {
    WindowRequest request;
    request.width = 640;
    request.height = 360;
    window_ = create_window(request);
    ASSERT_NE(window_.window, 0u);
  }
  void TearDown() override { destroy_window(window_); }

  DisplayDevice open(bool warp) {
    DisplayRequest request;
    request.x_window = window_.window;
    request.warp = warp;
    return init_display(request);
  }

  NativeWindow window_;
};

TEST_F(D3d11Display, WindowPathsDrawIntoTheSwapChain) {
  DisplayDevice display = open(false);
  ASSERT_NE(display.d3d_device, nullptr) << display.render_path.name;
  ASSERT_NE(display.swap_chain, nullptr);
  EXPECT_EQ(gpu::query_backend(), gpu::Backend::D3D11);
  const std::string& name = display.render_path.name;
  EXPECT_TRUE(name == "hardware/flip" || name == "hardware/discard" || name == "warp/flip" ||
              name == "warp/discard")
      << name;
  EXPECT_FALSE(display.adapter_name.empty());
  const bool software = is_software_path(display.render_path);
  EXPECT_EQ(display.sample_count, software ? 1u : 4u) << "this device multisamples both frame formats";
  EXPECT_EQ(display.environment.sample_count, static_cast<int>(display.sample_count));

  rebuild_targets(display, 640, 360, false);
  EXPECT_EQ(display.render_width, 640);
  EXPECT_EQ(display.render_height, 360);
  const gpu::Swapchain targets = frame_targets(display);
  EXPECT_EQ(targets.sample_count, static_cast<int>(display.sample_count));
  EXPECT_EQ(targets.resolve_view.id != 0, display.sample_count > 1);
  EXPECT_TRUE(all_pixels(clear_and_read(display, teal), teal_bgra));
  present(display, 640, 360);

  // A resize rebuilds all three targets on the resized back buffer.
  const gpu::View old_color = display.color_view;
  rebuild_targets(display, 800, 450, false);
  EXPECT_NE(gpu::query_view_state(old_color), gpu::ResourceState::Valid);
  EXPECT_EQ(display.render_width, 800);
  EXPECT_EQ(display.render_height, 450);
  EXPECT_TRUE(all_pixels(clear_and_read(display, coral), coral_bgra));
  present(display, 800, 450);
  destroy_display(display);
  EXPECT_FALSE(gpu::isvalid());
}

// With warp only the WARP rows are tried: single-sampled, and the targets are
// capped outside capture and record runs.
TEST_F(D3d11Display, WarpRowsAreCappedAndSingleSampled) {
  DisplayDevice display = open(true);
  if (!display.d3d_device) GTEST_SKIP() << "no WARP device here:" << display.render_path.name;
  EXPECT_TRUE(display.render_path.name == "warp/flip" || display.render_path.name == "warp/discard")
      << display.render_path.name;
  EXPECT_TRUE(is_software_path(display.render_path));
  EXPECT_EQ(display.sample_count, 1u);
  rebuild_targets(display, 1280, 720, false);
  EXPECT_EQ(display.render_width, 960);
  EXPECT_EQ(display.render_height, 540);
  EXPECT_TRUE(all_pixels(clear_and_read(display, teal), teal_bgra));
  present(display, 1280, 720);
  rebuild_targets(display, 1280, 720, true);
  EXPECT_EQ(display.render_width, 1280);
  destroy_display(display);
}

// Without a window the device is made alone and the targets are images.
TEST(D3d11DisplayOffscreen, OffscreenPathsNeedNoSwapChain) {
  DisplayDevice display = init_display(DisplayRequest{});
  ASSERT_NE(display.d3d_device, nullptr) << display.render_path.name;
  EXPECT_EQ(display.swap_chain, nullptr);
  EXPECT_TRUE(display.render_path.name == "hardware/offscreen" || display.render_path.name == "warp/offscreen")
      << display.render_path.name;
  rebuild_targets(display, 320, 180, false);
  EXPECT_TRUE(all_pixels(clear_and_read(display, coral), coral_bgra));
  present(display, 320, 180);  // nothing to present, and no error
  destroy_display(display);
}

}  // namespace
}  // namespace tidemere
