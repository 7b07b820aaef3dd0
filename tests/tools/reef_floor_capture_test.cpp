// What the reef's sand looks like in a wide window: captures of the real
// program at 21:9, where the view reaches past the 16:9 floor mosaic. The
// sand just outside the line where that mosaic used to end (x = +-0.9) must
// be as bright as the sand just inside it; the bare bed showed there as a
// darker, straight-edged wedge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render/camera.h"
#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"
#include "tests/platform/png_reader.h"

namespace tidemere {
namespace {

using testing_support::run_program;
using testing_support::TestFolder;

constexpr int width = 1260;
constexpr int height = 540;

struct Still {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  float luminance(int x, int y) const {
    const uint8_t* p = &rgba[static_cast<size_t>(y * width + x) * 4];
    return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
  }
};

Still capture(const TestFolder& folder, int scene) {
  const std::string name = "reef" + std::to_string(scene) + ".png";
  const std::vector<std::string> args = {"--capture", name, "--width", std::to_string(width), "--height",
                                         std::to_string(height), "--time", "20", "--scene", std::to_string(scene)};
  const testing_support::ProgramResult result = run_program(folder, args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const testing::DecodedPng png = testing::decode_png_file(folder.file(name));
  EXPECT_TRUE(png.ok) << png.problem;
  Still s;
  if (!png.ok) return s;
  s.width = static_cast<int>(png.width);
  s.height = static_cast<int>(png.height);
  s.rgba = png.rgba;
  return s;
}

float median(std::vector<float> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Sand brightness in a strip of pixels just outside the line x = side x 0.9
// over the brightness just inside it, summed over every image row in which
// that line lies on the sand in front of the mosaic's back edge.
struct SideRatio {
  int rows = 0;
  double ratio = 0;
};

SideRatio outside_over_inside(const Still& still, float side) {
  const float aspect = static_cast<float>(still.width) / static_cast<float>(still.height);
  const Mat4 vp = camera_view_projection(aspect);
  const float tan_half = std::tan(camera_half_fov);
  const int gap = still.width / 60, strip = still.width / 60;
  double inside = 0, outside = 0;
  SideRatio r;
  for (int y = 0; y < still.height; ++y) {
    const float ndc_y = 1.0f - 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(still.height);
    const Vec3 d = camera_forward + camera_up * (ndc_y * tan_half);
    if (d.y >= -1e-3f) continue;
    const float z = camera_eye.z + d.z * (camera_eye.y / -d.y);
    if (z < -0.6f) continue;
    const Vec3 edge = project_point({side * 0.9f, 0, z}, vp);
    const int column = static_cast<int>(std::lround((edge.x * 0.5f + 0.5f) * static_cast<float>(still.width)));
    const int out_first = side > 0 ? column + gap : column - gap - strip;
    const int in_first = side > 0 ? column - gap - strip : column + gap;
    if (out_first < 0 || out_first + strip > still.width || in_first < 0 || in_first + strip > still.width) continue;
    std::vector<float> in_row, out_row;
    for (int k = 0; k < strip; ++k) {
      in_row.push_back(still.luminance(in_first + k, y));
      out_row.push_back(still.luminance(out_first + k, y));
    }
    inside += median(in_row);
    outside += median(out_row);
    ++r.rows;
  }
  r.ratio = inside > 0 ? outside / inside : 0;
  return r;
}

TEST(ReefFloorCapture, TheSandAtTheSidesOfAWideViewIsNoDarkerThanInside) {
  // By day the bare bed beyond the old mosaic was 4-14 % darker than the
  // tiles next to it; the sand itself varies by a few percent between two
  // strips this close.
  TestFolder folder;
  for (int scene = 1; scene <= 6; ++scene) {
    const Still still = capture(folder, scene);
    ASSERT_EQ(still.width, width);
    for (float side : {-1.0f, 1.0f}) {
      const SideRatio r = outside_over_inside(still, side);
      EXPECT_GT(r.rows, 30) << "scene " << scene << " side " << side;
      EXPECT_GT(r.ratio, 0.96) << "scene " << scene << " side " << side;
    }
  }
}

}  // namespace
}  // namespace tidemere
