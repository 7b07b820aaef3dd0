// Recorded footage as the gesture network's training material: windows are
// consecutive frames in time order through the camera's crop, and files
// that cannot be footage are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/error.h"
#include "tools/gesture_net/footage.h"

namespace tidemere::gesture {
namespace {

// Frame k is one flat grey of value 3 k + 10, so a window's frames tell
// which frames they came from, whatever the crop.
Footage numbered_footage(int frames) {
  Footage f;
  f.width = 64;
  f.height = 48;
  f.frames = frames;
  for (int k = 0; k < frames; ++k) f.grey.insert(f.grey.end(), size_t(f.width) * f.height, uint8_t(3 * k + 10));
  return f;
}

int frame_number(const std::vector<uint8_t>& bgra) {
  // A flat frame stays flat through resampling: every pixel, every channel.
  const uint8_t v = bgra[0];
  for (size_t p = 0; p < bgra.size(); p += 4) {
    EXPECT_EQ(bgra[p], v);
    EXPECT_EQ(bgra[p + 1], v);
    EXPECT_EQ(bgra[p + 2], v);
  }
  return (v - 10) / 3;
}

TEST(GestureFootage, WindowsAreConsecutiveFramesOldestFirst) {
  // The second recording is too short for windows at double speed.
  const std::vector<Footage> recordings = {numbered_footage(30), numbered_footage(12)};
  std::set<int> strides, firsts;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    const Clip clip = footage_window(recordings, seed);
    ASSERT_EQ(clip.frames.size(), 8u);
    for (const auto& frame : clip.frames) ASSERT_EQ(frame.size(), size_t(224 * 224 * 4));
    const int first = frame_number(clip.frames[0]), stride = frame_number(clip.frames[1]) - first;
    ASSERT_TRUE(stride == 1 || stride == 2) << "seed " << seed;
    for (int f = 0; f < 8; ++f) EXPECT_EQ(frame_number(clip.frames[f]), first + f * stride) << "seed " << seed;
    EXPECT_LE(first + 7 * stride, 29);
    strides.insert(stride);
    firsts.insert(first);
  }
  // Both speeds and many offsets occur.
  EXPECT_EQ(strides.size(), 2u);
  EXPECT_GE(firsts.size(), 8u);
}

TEST(GestureFootage, AStretchFollowsOneCrop) {
  Footage f = numbered_footage(20);
  // A bright square in the frame's upper left quarter: a crop of that
  // quarter shows it large, the whole frame small.
  for (int k = 0; k < f.frames; ++k)
    for (int y = 4; y < 20; ++y)
      for (int x = 4; x < 28; ++x) f.grey[(size_t(k) * f.height + y) * f.width + x] = 250;
  auto bright = [](const std::vector<uint8_t>& bgra) {
    int n = 0;
    for (size_t p = 0; p < bgra.size(); p += 4) n += bgra[p + 1] > 200;
    return n;
  };
  const auto whole = footage_stretch(f, 5, 10, 1, 0.5f, 0.5f);
  const auto quarter = footage_stretch(f, 5, 10, 0.5f, 0.25f, 0.25f);
  ASSERT_EQ(whole.size(), 10u);
  for (size_t k = 0; k < whole.size(); ++k) {
    EXPECT_GT(bright(quarter[k]), 3 * bright(whole[k]));
    EXPECT_EQ(whole[k][224 * 223 * 4 + 4], uint8_t(3 * (5 + k) + 10));  // a corner away from the square
  }
  EXPECT_THROW(footage_stretch(f, 15, 10, 1, 0.5f, 0.5f), Error);
}

TEST(GestureFootage, FilesThatCannotBeFootageAreRefused) {
  const auto folder = std::filesystem::temp_directory_path() / ("tidemere-footage-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto path = folder / "short.grey";
  std::ofstream(path, std::ios::binary).write(std::string(64 * 48 * 7 + 100, '\x40').data(), 64 * 48 * 7 + 100);
  EXPECT_THROW(load_footage(path, 64, 48), Error);           // seven frames and a torn one
  EXPECT_THROW(load_footage(path, 8, 48), Error);            // no camera's size
  EXPECT_THROW(load_footage(folder / "none.grey", 64, 48), Error);
  EXPECT_EQ(load_footage(path, 32, 24).frames, 28);          // the same bytes as smaller frames
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tidemere::gesture
