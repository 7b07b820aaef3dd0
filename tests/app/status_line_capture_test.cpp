// A replayed event reaches the status line: with recognition messages on,
// a capture shows the status box in the top right corner; with them off,
// the same replay leaves that corner to the water.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"
#include "tests/platform/png_reader.h"

namespace tidemere {
namespace {

using testing_support::run_program;
using testing_support::TestFolder;

constexpr int width = 1280, height = 720;

// Pixels of the top right corner in the status box's deep blue-green, which
// the sunlit water there never shows.
int status_box_pixels(const TestFolder& folder, bool messages) {
  std::ofstream(folder.file("swipe.replay")) << "2.5 left 0.3 0.5 0.9\n";
  std::vector<std::string> args = {"--capture", folder.file("s.png"), "--width", std::to_string(width), "--height",
                                   std::to_string(height), "--time", "3", "--replay-input", folder.file("swipe.replay")};
  if (messages) args.push_back("--input-debug");
  const auto result = run_program(folder, args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const testing::DecodedPng png = testing::decode_png_file(folder.file("s.png"));
  EXPECT_TRUE(png.ok) << png.problem;
  int n = 0;
  for (int y = 0; y < height / 8; ++y)
    for (int x = width * 3 / 4; x < width; ++x) {
      const uint8_t* p = &png.rgba[(static_cast<size_t>(y) * width + x) * 4];
      n += p[0] < 60 && p[1] > 40 && p[1] < 110 && p[2] > 60 && p[2] < 120;
    }
  return n;
}

TEST(StatusLineCapture, AReplayedSwipeIsNamedOnlyWithMessagesOn) {
  TestFolder folder;
  EXPECT_GT(status_box_pixels(folder, true), 4000);
  EXPECT_LT(status_box_pixels(folder, false), 200);
}

}  // namespace
}  // namespace tidemere
