// What the real program shows of the clock: the furnishing where its
// placement puts it, hands that point at the time, and a bubble string that
// changes with the minute, decoded from captured stills.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "clock/clock_pack.h"
#include "clock/clock_renderer.h"
#include "life/clock_placement.h"
#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"
#include "tests/platform/png_reader.h"

namespace tidemere {
namespace {

using testing_support::run_program;
using testing_support::TestFolder;

constexpr int width = 960;
constexpr int height = 540;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  int at(int x, int y, int c) const { return rgb[static_cast<size_t>((y * width + x) * 3 + c)]; }
  double luminance(double x, double y) const {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    return 0.2126 * at(ix, iy, 0) + 0.7152 * at(ix, iy, 1) + 0.0722 * at(ix, iy, 2);
  }
  int difference(const Picture& o, int x, int y) const {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(at(x, y, c) - o.at(x, y, c)));
    return d;
  }
};

// A capture of a scene (the program's --scene counts from 1) at 20 s.
Picture capture(const TestFolder& folder, int scene, int minute, bool bubbles) {
  const std::string name = "s" + std::to_string(scene) + "_" + std::to_string(minute) + (bubbles ? "b" : "") + ".png";
  std::vector<std::string> args = {"--capture", name, "--width", std::to_string(width), "--height",
                                   std::to_string(height), "--time", "20", "--scene", std::to_string(scene + 1),
                                   "--clock-minute", std::to_string(minute), "--fish", "1"};
  if (!bubbles) args.push_back("--hide-time-bubbles");
  const testing_support::ProgramResult result = run_program(folder, args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const testing::DecodedPng png = testing::decode_png_file(folder.file(name));
  EXPECT_TRUE(png.ok) << png.problem;
  Picture p;
  if (!png.ok) return p;
  p.width = static_cast<int>(png.width);
  p.height = static_cast<int>(png.height);
  for (size_t i = 0; i + 3 < png.rgba.size(); i += 4) p.rgb.insert(p.rgb.end(), {png.rgba[i], png.rgba[i + 1], png.rgba[i + 2]});
  return p;
}

// The dial of a scene's clock in pixels of the capture, from the placement
// and the built pack's face.
struct Dial {
  ClockRect rect;  // fractions
  double x = 0, y = 0, radius = 0;
};
Dial dial_of(int scene) {
  std::ifstream in(std::string(TIDEMERE_BIN_DIR) + "/assets/aquarium/clocks.tdc", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  InputStream stream = InputStream::from_memory(bytes.data(), bytes.size());
  const ClockPackData pack = read_clock_pack(stream);
  const ClockFaceData& face = pack.faces[clock_face_index(scene)];
  Dial d;
  d.rect = clock_rect_for(scene, float(width) / height, float(face.width), float(face.height));
  d.x = (d.rect.left + face.dial[0] * d.rect.width) * width;
  d.y = (d.rect.top + face.dial[1] * d.rect.height) * height;
  d.radius = face.dial[2] * d.rect.width * width;
  return d;
}

// Along a ray from the dial's centre (clockwise from twelve, radii as
// fractions of the dial's), the mean of the darkest luminance across a
// narrow band: a hand's blade is dark even where its core is lit.
double along_ray(const Picture& p, const Dial& d, double degrees, double from, double to) {
  const double a = degrees * std::numbers::pi / 180;
  const double dx = std::sin(a), dy = -std::cos(a);
  double sum = 0;
  int n = 0;
  for (double r = from; r <= to; r += 0.02, ++n) {
    double darkest = 255;
    for (double side = -0.05; side <= 0.0501; side += 0.025)
      darkest = std::min(darkest, p.luminance(d.x + (dx * r - dy * side) * d.radius, d.y + (dy * r + dx * side) * d.radius));
    sum += darkest;
  }
  return sum / n;
}

class ClockCapture : public ::testing::TestWithParam<int> {};

// Two times differ only in the hands: every changed pixel lies on the dial
// the placement puts there, and there are plenty of them.
TEST_P(ClockCapture, StandsWhereItsPlacementPutsIt) {
  const int scene = GetParam();
  TestFolder folder;
  const Picture a = capture(folder, scene, 0, false), b = capture(folder, scene, 450, false);
  ASSERT_EQ(a.width, width);
  ASSERT_EQ(b.width, width);
  const Dial d = dial_of(scene);
  int inside = 0, outside = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (a.difference(b, x, y) < 24) continue;
      (std::hypot(x + 0.5 - d.x, y + 0.5 - d.y) <= d.radius + 2 ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, int(d.radius * d.radius * 0.15)) << "the hands moved on the dial";
  EXPECT_EQ(outside, 0) << "nothing else changed";
}

// The hands point where the time says: dark along the hour and minute
// angles, the dial's own light where no hand is.
TEST_P(ClockCapture, HandsPointAtTheTime) {
  const int scene = GetParam();
  TestFolder folder;
  struct Case {
    int minute;
    double hour_degrees, minute_degrees, empty_degrees;
  };
  // 10:08, 03:42 and 16:43: hands and the empty angle of one case are
  // the hands of another, so a hand left where it was fails.
  const Case cases[] = {{608, 304, 48, 150}, {222, 111, 252, 330}, {1003, 141.5, 258, 40}};
  const Dial d = dial_of(scene);
  for (const Case& c : cases) {
    const Picture p = capture(folder, scene, c.minute, false);
    ASSERT_EQ(p.width, width);
    const double dial = along_ray(p, d, c.empty_degrees, 0.2, 0.38);
    EXPECT_GT(dial, 140) << c.minute << ": the dial is light where no hand is";
    EXPECT_LT(along_ray(p, d, c.hour_degrees, 0.2, 0.38), dial * 0.5) << c.minute << ": hour hand";
    EXPECT_LT(along_ray(p, d, c.minute_degrees, 0.6, 0.74), dial * 0.5) << c.minute << ": minute hand";
  }
}

// 10:08 and 10:09 share their first four symbols and the bubbles' random
// draws for them: above the clock only the last digit's column changes.
TEST_P(ClockCapture, BubbleStringChangesWithTheMinute) {
  const int scene = GetParam();
  TestFolder folder;
  const Picture a = capture(folder, scene, 608, true), b = capture(folder, scene, 609, true);
  ASSERT_EQ(a.width, width);
  const Dial d = dial_of(scene);
  const float m = 0.34f * d.rect.width * width;  // one digit unit in pixels
  const float column = bubble_column_x(scene, width, height, m) * width;
  int last_digit = 0, hours = 0;
  const int top = static_cast<int>(d.rect.top * height);
  for (int y = 0; y < top; ++y) {
    for (int x = 0; x < width; ++x) {
      if (a.difference(b, x, y) < 24) continue;
      const float digit_x = (x + 0.5f - column) / m;
      if (digit_x > 1.0f && digit_x < 1.95f) ++last_digit;
      if (digit_x > -2.0f && digit_x < -0.2f) ++hours;
    }
  }
  EXPECT_GT(last_digit, 40) << "the minutes digit changed";
  EXPECT_EQ(hours, 0) << "the hours stayed";
}

// A reef layout and a habitat (Shell sands).
INSTANTIATE_TEST_SUITE_P(Scenes, ClockCapture, ::testing::Values(0, 9));

}  // namespace
}  // namespace tidemere
