// pose_probe as a person tuning the recognisers runs it: a picture with
// nobody in it gives 17 lines of low scores; bad input is one line on
// standard error and exit code 1.
#include <gtest/gtest.h>

#include <sstream>

#include "app/png_writer.h"
#include "tests/app/program_runner.h"

namespace tidemere {
namespace {

using testing_support::run_program_at;
using testing_support::TestFolder;

const std::filesystem::path probe = std::filesystem::path(TIDEMERE_BIN_DIR) / "pose_probe";

TEST(PoseProbe, AnEmptyRoomHasNoConfidentKeypoints) {
  TestFolder folder;
  // A plain wall with a window-like bright rectangle: no person.
  std::vector<uint8_t> rgba(320 * 240 * 4, 255);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t* p = &rgba[(y * 320 + x) * 4];
      const bool window = x > 200 && x < 280 && y > 40 && y < 120;
      p[0] = window ? 240 : 150 + y / 8;
      p[1] = window ? 240 : 140 + y / 8;
      p[2] = window ? 250 : 120;
    }
  ASSERT_TRUE(write_png(folder.file("room.png"), 320, 240, rgba.data()));
  const auto result = run_program_at(probe, folder, {folder.file("room.png")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::istringstream lines(result.out);
  int index = 0, count = 0;
  float x, y, score, top = 0;
  while (lines >> index >> x >> y >> score) {
    EXPECT_EQ(index, count++);
    top = std::max(top, score);
  }
  EXPECT_EQ(count, 17);
  EXPECT_LT(top, 0.3f);
}

TEST(PoseProbe, BadInputIsOneLineAndExitCodeOne) {
  TestFolder folder;
  {
    std::ofstream(folder.file("not-an-image.png")) << "hello";
  }
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{folder.file("missing.png")}, "pose_probe: Cannot read image "},
      {{folder.file("not-an-image.png")}, "pose_probe: Cannot read image "},
      {{}, "usage: pose_probe IMAGE"},
  };
  for (const auto& c : cases) {
    const auto result = run_program_at(probe, folder, c.args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
}

}  // namespace
}  // namespace tidemere
