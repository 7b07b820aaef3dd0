// Scripted interactions through the real executable: a replay file drives a
// record run, and the motion trace shows each answer at the step it is due.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

using testing_support::ProgramResult;
using testing_support::read_text;
using testing_support::run_program;
using testing_support::TestFolder;
using testing_support::write_text;

// Every kind once or more, spaced so that each answer changes what the
// animals do, with three events that a cool-down swallows.
std::string script() {
  std::string s =
      "0.2 wave 0.5 0.45 0.6\n"
      "0.6 person 0.5 0.45\n"
      "1.0 hand 0.5 0.5 0.8\n"   // hands wait 3.5 s after a person
      "1.2 clap 0.5 0.5\n"
      "1.6 person 0.5 0.5\n"     // people wait 0.85 s after a clap
      "2.2 push 0.5 0.5\n"
      "2.6 beckon 0.5 0.5 0.7\n"
      "3.0 knock 0.6 0.5\n"
      "3.4 right 0.3 0.5 0.9\n"
      "3.8 beckon 0.5 0.5\n"
      "4.2 left 0.7 0.5 0.9\n"
      "4.6 farewell 0.5 0.5\n";
  for (int i = 0; i < 15; ++i) {
    s += std::to_string(5.5 + 0.1 * i) + " motion " + std::to_string(0.45 + 0.01 * i) + " 0.45 0.3 0\n";
  }
  return s + "7.2 hand 0.5 0.45\n";
}

// Activity counts of each traced frame, in frame order.
struct Frame {
  double seconds;
  std::map<std::string, int> activities;
};

std::vector<Frame> frames_of(const std::string& trace) {
  std::vector<Frame> frames;
  std::istringstream in(trace);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    const size_t comma = line.find(',');
    const double seconds = std::stod(line.substr(0, comma));
    const std::string activity = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
    if (frames.empty() || frames.back().seconds != seconds) frames.push_back({seconds, {}});
    ++frames.back().activities[activity];
  }
  return frames;
}

struct Answer {
  double time;           // scripted time of the event
  const char* activity;  // what the answer shows in the trace
  int reef, habitat;     // animals that show it in the frame right after (0: ignored)
};

const Answer answers[] = {
    {0.2, "startle", 1, 1},   {0.6, "gathering", 10, 7}, {1.0, "approach", 0, 0},  {1.2, "startle", 10, 10},
    {1.6, "gathering", 0, 0}, {2.2, "guided", 1, 7},     {2.6, "gathering", 10, 7}, {3.0, "startle", 10, 10},
    {3.4, "guided", 1, 7},    {3.8, "gathering", 10, 7}, {4.2, "guided", 1, 7},     {4.6, "startle", 10, 10},
    {7.2, "approach", 1, 1},
};

class ReplayRun : public ::testing::TestWithParam<int> {
 protected:
  TestFolder folder;
};

TEST_P(ReplayRun, TraceShowsEachAnswerAtItsStep) {
  const int scene = GetParam();
  const bool reef = scene <= 6;
  write_text(folder.file("events.replay"), script());
  const ProgramResult result =
      run_program(folder, {"--record", "225", "--width", "320", "--height", "180", "--scene", std::to_string(scene),
                           "--replay-input", "events.replay", "--trace", "t.csv"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<Frame> frames = frames_of(read_text(folder.file("t.csv")));
  ASSERT_EQ(frames.size(), 225u);
  const auto count = [](const Frame& f, const char* activity) {
    const auto it = f.activities.find(activity);
    return it == f.activities.end() ? 0 : it->second;
  };
  for (const Answer& a : answers) {
    // The event is answered before the step at its tick; the first frame
    // after that step is the first whose clock is past the event's time.
    size_t after = 0;
    while (frames[after].seconds <= a.time + 1e-9) ++after;
    ASSERT_GT(after, 0u);
    const int expected = reef ? a.reef : a.habitat;
    const int before = count(frames[after - 1], a.activity);
    const int now = count(frames[after], a.activity);
    if (expected == 0) {
      EXPECT_EQ(now, before) << a.time << " is ignored";
      EXPECT_EQ(now, 0) << a.time;
    } else {
      EXPECT_GE(now, expected) << a.time << " " << a.activity;
      EXPECT_LT(before, now) << a.time << " " << a.activity << " is new in that frame";
    }
  }
  // Motion targets from 5.5 s: a follower feeds (a floater drifts) before the
  // targets stop, and nobody did before.
  int followers = 0, early = 0;
  for (const Frame& f : frames) {
    const int n = count(f, "feeding") + count(f, "drift");
    if (f.seconds < 5.5) early += n;
    if (f.seconds > 5.5 && f.seconds < 7.0) followers = std::max(followers, n);
  }
  EXPECT_EQ(early, 0);
  EXPECT_GE(followers, 1);
}

// A reef layout and a habitat whose pack has kind-1 swimmers.
INSTANTIATE_TEST_SUITE_P(Scenes, ReplayRun, ::testing::Values(1, 7));

TEST(ReplayCapture, EventsOfTheWarmUpReachTheStill) {
  TestFolder folder;
  // A clap at 0.5 s scatters the school for 2.6 s; the still at 1 s shows it.
  write_text(folder.file("events.replay"), "0.5 clap 0.5 0.5\n5 person 0.5 0.5\n");
  const ProgramResult result = run_program(folder, {"--capture", "c.png", "--width", "320", "--height", "180", "--time",
                                                    "1", "--replay-input", "events.replay", "--trace", "t.csv"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<Frame> frames = frames_of(read_text(folder.file("t.csv")));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].activities.at("startle"), 10);
}

struct BadReplay {
  const char* name;
  const char* text;  // nullptr: no file
  std::vector<std::string> run;
  const char* message;
};

class BadReplayRun : public ::testing::TestWithParam<BadReplay> {
 protected:
  TestFolder folder;
};

TEST_P(BadReplayRun, StopsBeforeAnyWindow) {
  const BadReplay& c = GetParam();
  if (c.text) write_text(folder.file("events.replay"), c.text);
  std::vector<std::string> args{"--report", "r.txt", "--replay-input", "events.replay"};
  args.insert(args.end(), c.run.begin(), c.run.end());
  const ProgramResult result = run_program(folder, args);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(read_text(folder.file("r.txt")), c.message);
  EXPECT_TRUE(result.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadReplayRun,
    ::testing::Values(BadReplay{"Missing", nullptr, {"--record", "1"}, "Cannot open recognition replay"},
                      BadReplay{"Empty", "\n  \n", {"--record", "1"}, "Invalid recognition replay"},
                      BadReplay{"MotionWithoutVelocity", "1.0 motion 0.5 0.5\n", {"--record", "1"},
                                "Invalid motion velocity"},
                      BadReplay{"ConfidenceAboveOne", "1.0 hand 0.5 0.5 1.5\n", {"--capture", "c.png"},
                                "Invalid replay confidence"},
                      BadReplay{"NeitherCaptureNorRecord", "1.0 hand 0.5 0.5\n", {},
                                "--replay-input requires capture or record"}),
    [](const ::testing::TestParamInfo<BadReplay>& info) { return info.param.name; });

}  // namespace
}  // namespace tidemere
