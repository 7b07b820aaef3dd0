// What a scripted run of the real program must show: the reef scene's
// bubble plume where its maths puts it, fish that swim, a darker night, a
// scene change that cross-fades, and output that repeats byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/bubble_plume.h"
#include "render/camera.h"
#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"
#include "tests/platform/png_reader.h"

namespace tidemere {
namespace {

using testing_support::run_program;
using testing_support::TestFolder;

constexpr int width = 320;
constexpr int height = 180;

// An RGB picture, from a PNG (RGBA) or a raw frame (BGRA).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  int at(int x, int y, int c) const { return rgb[static_cast<size_t>((y * width + x) * 3 + c)]; }
  // The largest channel difference to another picture at a pixel.
  int difference(const Picture& o, int x, int y) const {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(at(x, y, c) - o.at(x, y, c)));
    return d;
  }
  double mean_luminance() const {
    double sum = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) sum += 0.2126 * rgb[i] + 0.7152 * rgb[i + 1] + 0.0722 * rgb[i + 2];
    return sum / static_cast<double>(rgb.size() / 3);
  }
};

double mean_difference(const Picture& a, const Picture& b) {
  double sum = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) sum += a.difference(b, x, y);
  return sum / (static_cast<double>(a.width) * a.height);
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Picture picture_of_png(const std::string& path) {
  const testing::DecodedPng png = testing::decode_png_file(path);
  EXPECT_TRUE(png.ok) << png.problem;
  Picture p;
  if (!png.ok) return p;
  p.width = static_cast<int>(png.width);
  p.height = static_cast<int>(png.height);
  for (size_t i = 0; i + 3 < png.rgba.size(); i += 4)
    p.rgb.insert(p.rgb.end(), {png.rgba[i], png.rgba[i + 1], png.rgba[i + 2]});
  return p;
}

Picture picture_of_frame(const std::string& stream, int frame) {
  Picture p;
  p.width = width;
  p.height = height;
  const size_t size = static_cast<size_t>(width) * height * 4;
  const size_t start = size * static_cast<size_t>(frame);
  if (stream.size() < start + size) return p;
  for (size_t i = start; i < start + size; i += 4) {
    p.rgb.insert(p.rgb.end(), {static_cast<uint8_t>(stream[i + 2]), static_cast<uint8_t>(stream[i + 1]),
                               static_cast<uint8_t>(stream[i])});
  }
  return p;
}

// A capture run at the test size; extra options after the common ones.
Picture capture(const TestFolder& folder, const std::string& name, const std::string& time,
                std::vector<std::string> extra = {}, int w = width, int h = height) {
  std::vector<std::string> args = {"--capture", name, "--width", std::to_string(w), "--height",
                                   std::to_string(h), "--time", time};
  args.insert(args.end(), extra.begin(), extra.end());
  const testing_support::ProgramResult result = run_program(folder, args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return picture_of_png(folder.file(name));
}

// The simulation clock after the warm-up of a capture at `seconds`: whole
// 1/60 steps of single-precision length.
float scripted_clock(double seconds) {
  const long ticks = std::lround(seconds * 60);
  double clock = 0;
  for (long i = 0; i < ticks; ++i) clock += static_cast<double>(1.0f / 60.0f);
  return wrapped_clock(clock);
}

// A bubble as it lands on the target: pixel centre and radius.
struct ScreenBubble {
  float x = 0;
  float y = 0;
  float radius = 0;
};

std::vector<ScreenBubble> visible_bubbles(float clock, int layout, int width, int height) {
  const float aspect = static_cast<float>(width) / height;
  const Mat4 vp = camera_view_projection(aspect);
  const float origin = plume_origin_x(layout, aspect);
  std::vector<ScreenBubble> bubbles;
  for (int k = 0; k < plume_bubble_count; ++k) {
    const BubbleState b = bubble_state(k, clock, origin);
    if (b.visibility < 0.5f) continue;
    const Vec3 c = project_point(b.centre, vp);
    const Vec3 edge = project_point(b.centre + camera_right * b.radius, vp);
    const float x = (c.x + 1) * 0.5f * width;
    const float y = (1 - c.y) * 0.5f * height;
    bubbles.push_back({x, y, (edge.x - c.x) * 0.5f * width});
  }
  return bubbles;
}

bool near_any(const std::vector<ScreenBubble>& bubbles, float x, float y, float margin) {
  for (const ScreenBubble& b : bubbles) {
    if (std::hypot(x - b.x, y - b.y) <= b.radius + margin) return true;
  }
  return false;
}

TEST(SceneCapture, SameRunGivesTheSameBytes) {
  TestFolder folder;
  capture(folder, "a.png", "3");
  capture(folder, "b.png", "3");
  const std::vector<uint8_t> a = file_bytes(folder.file("a.png"));
  ASSERT_GT(a.size(), static_cast<size_t>(width * height * 4));
  EXPECT_TRUE(a == file_bytes(folder.file("b.png")));
}

TEST(SceneCapture, NightIsDarkerThanDay) {
  TestFolder folder;
  const Picture day = capture(folder, "day.png", "3");
  const Picture night = capture(folder, "night.png", "3", {"--night"});
  ASSERT_FALSE(day.rgb.empty());
  ASSERT_FALSE(night.rgb.empty());
  EXPECT_LT(night.mean_luminance(), 0.75 * day.mean_luminance())
      << "day " << day.mean_luminance() << " night " << night.mean_luminance();
}

// Fish pixels: where the tank with its school differs from the same tank,
// at the same moment, emptied of fish.
std::vector<bool> fish_mask(const Picture& with_fish, const Picture& empty) {
  std::vector<bool> mask(static_cast<size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) mask[static_cast<size_t>(y * width + x)] = with_fish.difference(empty, x, y) > 24;
  return mask;
}

TEST(SceneCapture, FishSwimBetweenTwoMoments) {
  TestFolder folder;
  const std::vector<std::string> no_fish = {"--inspect-fish", "-1", "0"};
  const std::vector<bool> early = fish_mask(capture(folder, "a.png", "4"), capture(folder, "a0.png", "4", no_fish));
  const std::vector<bool> late = fish_mask(capture(folder, "b.png", "7"), capture(folder, "b0.png", "7", no_fish));
  const auto count = [](const std::vector<bool>& m) { return std::count(m.begin(), m.end(), true); };
  long either = 0, one = 0;
  for (size_t i = 0; i < early.size(); ++i) {
    either += early[i] || late[i];
    one += early[i] != late[i];
  }
  // The school is there at both moments, and mostly somewhere else.
  EXPECT_GT(count(early), 500);
  EXPECT_GT(count(late), 500);
  EXPECT_GT(one, either / 2) << count(early) << " " << count(late) << " " << one << " of " << either;
}

struct PlumeCase {
  const char* name;
  int scene;   // --scene: reef layout + 1
  int layout;
  bool left;   // the side of the tank the plume rises on
};

class BubblePlume : public ::testing::TestWithParam<PlumeCase> {};

// Bubbles are a few pixels across only on a larger target.
constexpr int plume_width = 640;
constexpr int plume_height = 360;

// Without fish, what changes in a quarter of a second near the plume is the
// bubbles: pixels of a bubble shown at one moment and gone at the other
// change, the water between the bubbles stays.
TEST_P(BubblePlume, RisesWhereItsMathsPutsIt) {
  const PlumeCase& c = GetParam();
  TestFolder folder;
  const std::vector<std::string> extra = {"--scene", std::to_string(c.scene), "--inspect-fish", "-1", "0"};
  const int width = plume_width, height = plume_height;
  const Picture a = capture(folder, "a.png", "10", extra, width, height);
  const Picture b = capture(folder, "b.png", "10.25", extra, width, height);
  ASSERT_FALSE(a.rgb.empty());
  ASSERT_FALSE(b.rgb.empty());
  const std::vector<ScreenBubble> at_a = visible_bubbles(scripted_clock(10), c.layout, width, height);
  const std::vector<ScreenBubble> at_b = visible_bubbles(scripted_clock(10.25), c.layout, width, height);
  ASSERT_GT(at_a.size(), 20u);
  // The larger bubbles of the first moment, whose discs cover whole pixels.
  std::vector<ScreenBubble> large;
  for (const ScreenBubble& s : at_a)
    if (s.radius >= 1.5f) large.push_back(s);
  ASSERT_GT(large.size(), 5u);

  float left = width, right = 0, top = height, bottom = 0;
  for (const ScreenBubble& s : at_a) {
    left = std::min(left, s.x);
    right = std::max(right, s.x);
    top = std::min(top, s.y);
    bottom = std::max(bottom, s.y);
  }
  EXPECT_EQ(right < width / 2.0f, c.left);
  EXPECT_EQ(left > width / 2.0f, !c.left);

  int bubble_pixels = 0, bubble_changed = 0, water_pixels = 0, water_changed = 0;
  for (int y = std::max(0, int(top) - 4); y <= std::min(height - 1, int(bottom) + 4); ++y) {
    for (int x = std::max(0, int(left) - 4); x <= std::min(width - 1, int(right) + 4); ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const bool in_a = near_any(large, px, py, 0.0f);
      const bool near_a = near_any(at_a, px, py, 2.5f);
      const bool near_b = near_any(at_b, px, py, 2.5f);
      const int d = a.difference(b, x, y);
      if (in_a && !near_b) {
        ++bubble_pixels;
        bubble_changed += d > 3;
      } else if (!near_a && !near_b) {
        ++water_pixels;
        water_changed += d > 3;
      }
    }
  }
  ASSERT_GT(bubble_pixels, 10);
  ASSERT_GT(water_pixels, 100);
  EXPECT_GT(bubble_changed, bubble_pixels * 6 / 10) << bubble_changed << " of " << bubble_pixels;
  EXPECT_LT(water_changed, water_pixels * 2 / 10) << water_changed << " of " << water_pixels;
}

INSTANTIATE_TEST_SUITE_P(Layouts, BubblePlume,
                         ::testing::Values(PlumeCase{"LeftInLayout0", 1, 0, true},
                                           PlumeCase{"RightInLayout2", 3, 2, false}),
                         [](const auto& info) { return info.param.name; });

// A record run across the one-minute habitat rotation: the old scene is held
// as a picture at the change, and one second later (half way through the
// two-second fade, opacity 0.5) the frame is an even blend of the old picture
// and the new scene.
TEST(SceneCapture, SceneChangeCrossFades) {
  TestFolder folder;
  // At 30 frames per second each frame after the first advances two 1/60
  // steps; the run starts 0.1 s before the rotation is due.
  constexpr double start = 59.9;
  constexpr int frames = 72;
  const testing_support::ProgramResult result =
      run_program(folder, {"--record", std::to_string(frames), "--width", std::to_string(width), "--height",
                           std::to_string(height), "--time", "59.9", "--fps", "30", "--rotate"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_EQ(result.out.size(), static_cast<size_t>(frames) * width * height * 4);

  // The change lands within a frame of 60 s. Its frame shows the old scene
  // whole (the picture at full opacity), and the fade starts so gently that
  // the next frame shows nearly the same: the stillest pair of frames.
  const int due = static_cast<int>(std::lround((60.0 - start) * 60 / 2));
  int change = -1;
  double stillest = 1e9;
  for (int f = std::max(1, due - 2); f <= due + 2; ++f) {
    const double d = mean_difference(picture_of_frame(result.out, f), picture_of_frame(result.out, f + 1));
    if (d < stillest) stillest = d, change = f;
  }
  ASSERT_GE(change, 1);
  const Picture old_scene = picture_of_frame(result.out, change);
  const Picture mid = picture_of_frame(result.out, change + 30);
  const Picture new_scene = picture_of_frame(result.out, frames - 1);  // fade over
  ASSERT_GT(frames - 1, change + 60);
  // The picture is the scene that was showing: the frame before differs
  // from it only by the reef's own motion, the new scene a lot.
  EXPECT_LT(mean_difference(old_scene, picture_of_frame(result.out, change - 1)),
            0.1 * mean_difference(old_scene, new_scene));

  // Best blend weight of the old picture: least squares over all pixels and
  // channels where the two scenes differ clearly.
  double num = 0, den = 0, residual = 0, spread = 0;
  long used = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int ch = 0; ch < 3; ++ch) {
        const double o = old_scene.at(x, y, ch), n = new_scene.at(x, y, ch), m = mid.at(x, y, ch);
        if (std::abs(o - n) < 40) continue;
        num += (m - n) * (o - n);
        den += (o - n) * (o - n);
        residual += std::abs(m - (o + n) / 2);
        spread += std::abs(o - n) / 2;
        ++used;
      }
    }
  }
  ASSERT_GT(used, width * height / 10) << "the two scenes hardly differ";
  const double weight = num / den;
  EXPECT_GT(weight, 0.4);
  EXPECT_LT(weight, 0.6);
  // The mid frame sits between the two: far nearer to their average than
  // either scene alone is.
  EXPECT_LT(residual, 0.15 * spread) << residual / used << " vs " << spread / used;
}

}  // namespace
}  // namespace tidemere
