// The motion tracker on frame sequences drawn in the test, and motion_probe
// on the same frames as a raw stream.
#include "sensing/motion_tracker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

using testing_support::TestFolder;

constexpr int width = 320, height = 240;
constexpr double fps = 5;

struct Frame {
  std::vector<uint8_t> bgra = std::vector<uint8_t>(width * height * 4);
};

// A softly textured dark room lit by `light` (0 = as is, else brightened by
// up to `light` from left to right) with a bright square of side 40 at
// (x, y) in pixels, or none for x < 0.
Frame draw(int x, int y, int light = 0) {
  Frame f;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const int base = 30 + ((r / 8 + c / 8) % 3) * 6 + light * c / width;
      const bool in_square = x >= 0 && c >= x && c < x + 40 && r >= y && r < y + 40;
      uint8_t* p = &f.bgra[(static_cast<size_t>(r) * width + c) * 4];
      p[0] = p[1] = p[2] = static_cast<uint8_t>(in_square ? 235 : std::min(base, 255));
      p[3] = 255;
    }
  }
  return f;
}

std::vector<InteractionEvent> track(MotionTracker& m, const std::vector<Frame>& frames, double t0 = 10.0) {
  std::vector<InteractionEvent> events;
  for (size_t i = 0; i < frames.size(); ++i) {
    events.push_back(track_motion(m, frames[i].bgra.data(), width * 4, width, height, t0 + i / fps));
  }
  return events;
}

std::vector<int> motion_frames(const std::vector<InteractionEvent>& events) {
  std::vector<int> at;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == 11) at.push_back(static_cast<int>(i));
  }
  return at;
}

// A square moving right by 16 pixels a frame (0.25 widths a second at 5 fps).
std::vector<Frame> sweep(int frames, int start = 20) {
  std::vector<Frame> out;
  for (int i = 0; i < frames; ++i) out.push_back(draw(start + 16 * i, 100));
  return out;
}

TEST(MotionTracker, AMovingBlobIsFollowedFromItsThirdTrackedFrame) {
  MotionTracker m;
  const std::vector<InteractionEvent> events = track(m, sweep(10));
  // Frame 0 starts the grid, 1 starts the track, 2 and 3 build it up.
  EXPECT_EQ(motion_frames(events), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
  const InteractionEvent& e = events[9];
  EXPECT_EQ(e.time, 10.0 + 9 / fps);
  EXPECT_EQ(e.confidence, -1.0f);
  // Mirrored for the screen: moving right in the image is leftward.
  EXPECT_LT(e.vx, -0.15f);
  EXPECT_GT(e.vx, -0.3f);
  EXPECT_NEAR(e.vy, 0.0f, 0.03f);
  // Somewhere on what changed: from the square's last place to its new one.
  EXPECT_GT(e.x, 1.0f - (20 + 16 * 9 + 40) / float(width));
  EXPECT_LT(e.x, 1.0f - (20 + 16 * 8) / float(width));
  EXPECT_NEAR(e.y, 120 / float(height), 0.05f);
  EXPECT_EQ(m.last_activity_time, e.time);
}

TEST(MotionTracker, AWholePictureLightChangeIsNotMotion) {
  MotionTracker m;
  std::vector<Frame> frames = sweep(10);
  frames[5] = draw(20 + 16 * 5, 100, 120);                               // the light comes on ...
  for (int i = 6; i < 10; ++i) frames[i] = draw(20 + 16 * i, 100, 120);  // ... and stays
  const std::vector<int> at = motion_frames(track(m, frames));
  // The change ends the track; it builds up again from frame 6.
  EXPECT_EQ(at, (std::vector<int>{3, 4, 8, 9}));

  // A room whose light only flickers, with nothing moving, gives nothing.
  MotionTracker still;
  std::vector<Frame> flicker;
  for (int i = 0; i < 10; ++i) flicker.push_back(draw(-1, 0, i % 2 ? 90 : 0));
  EXPECT_TRUE(motion_frames(track(still, flicker)).empty());
}

TEST(MotionTracker, ABlobThatStopsIsNoLongerATarget) {
  MotionTracker m;
  std::vector<Frame> frames = sweep(6);
  for (int i = 0; i < 6; ++i) frames.push_back(frames.back());
  const std::vector<int> at = motion_frames(track(m, frames));
  EXPECT_EQ(at, (std::vector<int>{3, 4, 5}));
}

TEST(MotionTracker, ResetsOnGapsSizeChangesAndBadFrames) {
  const std::vector<Frame> frames = sweep(8);
  // A pause of more than 0.68 s restarts the grid and the track.
  MotionTracker gap;
  std::vector<int> at;
  for (int i = 0; i < 8; ++i) {
    const double t = 10.0 + i * 0.2 + (i >= 4 ? 1.0 : 0.0);
    if (track_motion(gap, frames[i].bgra.data(), width * 4, width, height, t).kind == 11) at.push_back(i);
  }
  EXPECT_EQ(at, (std::vector<int>{3, 7}));
  // Time that does not advance is a reset too.
  MotionTracker same;
  track(same, sweep(4));
  EXPECT_EQ(track_motion(same, frames[4].bgra.data(), width * 4, width, height, 10.0 + 3 / fps).kind, 0);
  EXPECT_EQ(same.track_count, 0);
  // Frames without pixels or with a short pitch are ignored, state untouched.
  MotionTracker bad;
  EXPECT_EQ(track_motion(bad, nullptr, width * 4, width, height, 1).kind, 0);
  EXPECT_EQ(track_motion(bad, frames[0].bgra.data(), width * 4 - 1, width, height, 1).kind, 0);
  EXPECT_EQ(track_motion(bad, frames[0].bgra.data(), width * 4, 0, height, 1).kind, 0);
  EXPECT_FALSE(bad.has_frame);
}

TEST(MotionTracker, BottomUpRowsGiveTheSameTargets) {
  // The same frames stored last row first, handed over with a negative pitch.
  MotionTracker top_down, bottom_up;
  const std::vector<Frame> frames = sweep(8);
  for (size_t i = 0; i < frames.size(); ++i) {
    std::vector<uint8_t> flipped(frames[i].bgra.size());
    for (int r = 0; r < height; ++r) {
      std::copy_n(&frames[i].bgra[static_cast<size_t>(r) * width * 4], width * 4,
                  &flipped[static_cast<size_t>(height - 1 - r) * width * 4]);
    }
    const double t = 1 + i / fps;
    const InteractionEvent a = track_motion(top_down, frames[i].bgra.data(), width * 4, width, height, t);
    const InteractionEvent b =
        track_motion(bottom_up, &flipped[static_cast<size_t>(height - 1) * width * 4], -width * 4, width, height, t);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.vy, b.vy);
  }
}

// ---- motion_probe ----

struct ProbeRun {
  int exit_code = -1;
  std::string out, err;
};

ProbeRun run_probe(const TestFolder& folder, const std::string& args, const std::string& input) {
  testing_support::write_text(folder.file("in.bgra"), input);
  const std::string command = std::string(TIDEMERE_BIN_DIR) + "/motion_probe " + args + " < '" +
                              folder.file("in.bgra") + "' > '" + folder.file("out.txt") + "' 2> '" +
                              folder.file("err.txt") + "'";
  const int status = std::system(command.c_str());
  ProbeRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = testing_support::read_text(folder.file("out.txt"));
  run.err = testing_support::read_text(folder.file("err.txt"));
  return run;
}

std::string stream_of(const std::vector<Frame>& frames) {
  std::string s;
  for (const Frame& f : frames) s.append(reinterpret_cast<const char*>(f.bgra.data()), f.bgra.size());
  return s;
}

TEST(MotionProbe, PrintsOneLinePerTarget) {
  TestFolder folder;
  const ProbeRun run = run_probe(folder, "320 240 5", stream_of(sweep(6)));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::istringstream lines(run.out);
  std::vector<double> times;
  double t, x, y, vx, vy;
  std::string word;
  while (lines >> t >> word >> x >> y >> vx >> vy) {
    EXPECT_EQ(word, "motion");
    EXPECT_LT(vx, 0);
    times.push_back(t);
  }
  EXPECT_EQ(times, (std::vector<double>{0.6, 0.8, 1.0})) << run.out;
}

struct BadStream {
  const char* name;
  const char* args;
  size_t bytes;  // of a stream of still frames
};

class MotionProbeBad : public ::testing::TestWithParam<BadStream> {};

TEST_P(MotionProbeBad, ExitsWithOneLine) {
  TestFolder folder;
  const ProbeRun run = run_probe(folder, GetParam().args, std::string(GetParam().bytes, '\x10'));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Table, MotionProbeBad,
                         ::testing::Values(BadStream{"PartialFrame", "32 24 5", 32 * 24 * 4 * 2 + 7},
                                           BadStream{"MissingFps", "32 24", 32 * 24 * 4},
                                           BadStream{"ZeroWidth", "0 24 5", 0},
                                           BadStream{"NotANumber", "32 24 fast", 0},
                                           BadStream{"HugeSide", "9000 24 5", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidemere
