// The whole program in gesture mode with a camera that plays a drawn clip:
// a person at a desk rests, swipes a hand toward the viewer's left, rests,
// swipes back and rests again. The real start-up, frame loop, camera worker,
// both networks, recognisers, interaction responses and benchmark report
// run in this process; only the frames come from the clip instead of a
// device. The swipes must be recognised (the report counts them, the status
// line shows the last one) and the fish must answer them (the motion trace:
// guided swims to the left, then to the right).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/tank_app.h"
#include "platform/clock.h"
#include "sensing/camera_body.h"
#include "tests/app/test_folder.h"
#include "tools/gesture_net/synthetic_clips.h"

namespace tidemere {
namespace {

using testing_support::read_text;
using testing_support::TestFolder;

// A person of the family the network was not fitted to, resting a second
// (12 frames at the camera's rate) between the swipes.
constexpr uint32_t session_seed = 9;
constexpr int session_style = 1;
constexpr int rest_frames = 12;

// The session lasts about 4.5 s once the camera runs; a sanitizer build
// takes the frames (and starts) more slowly, so its run is longer.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* benchmark_seconds = "6";
#else
constexpr const char* benchmark_seconds = "2";
#endif

// Gives the session's frames one by one, as fast as the camera body takes
// them (the body paces itself like a camera); after the last frame the
// person stays as they are.
class SessionCamera final : public CameraSource {
 public:
  SessionCamera() : clip_(gesture::draw_swipe_session(session_seed, session_style, rest_frames)) {}
  bool take_frame(CameraFrame& frame) override {
    const auto& pixels = clip_.frames[std::min(next_, clip_.frames.size() - 1)];
    ++next_;
    frame.pixels = pixels.data();
    frame.pitch = gesture::clip_side * 4;
    frame.width = frame.height = gesture::clip_side;
    frame.arrival = steady_seconds();
    return true;
  }

 private:
  gesture::Clip clip_;
  size_t next_ = 0;
};

std::unique_ptr<CameraSource> open_session_camera() { return std::make_unique<SessionCamera>(); }

// The program's gesture body on the session instead of the device: the
// networks and the runtime come from the program's own folder.
void session_gesture_body(SensorWorker& worker, int32_t generation, const std::string& pose_model) {
  run_gesture_camera(worker, generation, open_session_camera, pose_model, {});
}

// No microphone on this machine: the worker stays connecting.
void no_microphone(SensorWorker&, int32_t, const std::string&) {}

struct TraceSample {
  double seconds;
  bool guided;
  float x;
};

// The motion trace per fish, in time order.
std::map<int, std::vector<TraceSample>> trace_by_fish(const std::string& text) {
  std::map<int, std::vector<TraceSample>> fish;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // header
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    if (cells.size() != 19) continue;
    fish[std::stoi(cells[17])].push_back({std::stod(cells[0]), cells[1] == "guided", std::stof(cells[2])});
  }
  return fish;
}

// Where the fish was at time t (the last row not after it).
float x_at(const std::vector<TraceSample>& rows, double t) {
  float x = rows.front().x;
  for (const TraceSample& r : rows) {
    if (r.seconds > t) break;
    x = r.x;
  }
  return x;
}

TEST(GestureProgram, SwipesInFrontOfTheCameraSteerTheSchool) {
  TestFolder folder;
  unsetenv("DISPLAY");  // the surfaceless device, no window
  // A capture of the same view first: the software rasteriser compiles its
  // shaders then (seconds on a cold cache), not while the swipes are played,
  // when a first frame that long would let the events go stale unread.
  {
    TankApp warm;
    ASSERT_EQ(run_tank_app(warm, {"--capture", folder.file("warm.png"), "--input-debug", "--scene", "1", "--fish", "10",
                                  "--width", "320", "--height", "180"}),
              0);
  }
  TankApp app;
  app.aquarium = make_aquarium(5);
  app.workers.gesture = session_gesture_body;
  app.workers.listening = no_microphone;
  const std::string report = folder.file("r.json"), trace = folder.file("trace.csv");
  const int code = run_tank_app(app, {"--benchmark", benchmark_seconds, "--benchmark-inputs", "--gesture-mode", "--input-debug",
                                      "--scene", "1", "--fish", "10", "--width", "320", "--height", "180",
                                      "--report", report, "--trace", trace});
  ASSERT_EQ(code, 0) << read_text(report);

  // Recognised: a swipe each way reached the frame loop.
  const nlohmann::json r = nlohmann::json::parse(read_text(report), nullptr, false);
  ASSERT_FALSE(r.is_discarded()) << read_text(report);
  EXPECT_GT(r["camera_inferences"].get<int>(), 0);
  EXPECT_GE(r["left_sweeps_since_launch"].get<int>(), 1);
  EXPECT_GE(r["right_sweeps_since_launch"].get<int>(), 1);
  // The last answered event was a swipe, and the status line shows it.
  const int last = app.aquarium.last_event.kind;
  EXPECT_TRUE(last == static_cast<int>(InteractionKind::left) || last == static_cast<int>(InteractionKind::right))
      << last;
  EXPECT_EQ(app.interface.status.last_type, last);

  // Answered: the first swipe sets the school swimming left; the swipe
  // back turns it: each guided fish goes clearly left of where it was at
  // the first swipe, then, from its leftmost point, clearly right again.
  const auto fish = trace_by_fish(read_text(trace));
  ASSERT_EQ(fish.size(), 10u);
  double first_guided = 1e9, end = 0;
  for (const auto& [id, rows] : fish) {
    end = std::max(end, rows.back().seconds);
    for (const TraceSample& s : rows) {
      if (s.guided) {
        first_guided = std::min(first_guided, s.seconds);
        break;
      }
    }
  }
  ASSERT_LT(first_guided, end - 2.0) << "no fish was guided, or too late to see the answers";
  int guided = 0, went_left = 0, turned_right = 0;
  for (const auto& [id, rows] : fish) {
    bool ever = false;
    for (const TraceSample& s : rows) ever |= s.guided;
    if (!ever) continue;
    ++guided;
    const float start = x_at(rows, first_guided);
    float leftmost = start;
    bool turned = false;
    for (const TraceSample& s : rows) {
      if (s.seconds < first_guided) continue;
      leftmost = std::min(leftmost, s.x);
      if (leftmost < start - 0.05f && s.x > leftmost + 0.05f) {
        turned = true;
        break;
      }
    }
    went_left += leftmost < start - 0.05f;
    turned_right += leftmost < start - 0.05f && turned;
  }
  EXPECT_GE(guided, 6);
  EXPECT_GE(went_left * 3, guided * 2) << went_left << " of " << guided << " guided fish swam left";
  EXPECT_GE(turned_right * 3, guided * 2) << turned_right << " of " << guided << " guided fish turned right";
}

}  // namespace
}  // namespace tidemere
