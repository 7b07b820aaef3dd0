// The camera worker end to end: the Linux device search on folders made in
// the test (no device, nodes that cannot be used or opened), and the capture
// loop on injected frame sources (events, statuses, switch-off, threads).
#include "sensing/camera_body.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/app/test_folder.h"
#include "tests/sensing/sensing_threads.h"

namespace tidemere {
namespace {

using testing_support::TestFolder;

// ---- Device search ----

std::string device_folder;

// The camera opener takes no arguments, so the folder reaches it through the global, which has to
// be set before the worker is configured.
void folder_body(SensorWorker& w, int32_t g, const std::string&) {
  run_motion_camera(w, g, [] { return open_camera(device_folder); });
}

// Polls for at most 1000 * 5 ms = 5 s. If the worker never settles, connecting is returned and the
// caller's comparison fails instead of hanging.
int32_t settled_status(SensorWorker& w) {
  int32_t status = w.read().status;
  for (int i = 0; i < 1000 && status == sensor_status::connecting; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    status = w.read().status;
  }
  return status;
}

int32_t status_for_folder(const std::string& folder) {
  device_folder = folder;
  SensorWorker w;
  w.configure(true, folder_body, "");
  const int32_t status = settled_status(w);
  // The worker is shut down before returning, because the next case overwrites the global folder
  // that its body reads.
  w.shutdown();
  return status;
}

struct FolderCase {
  const char* name;
  void (*make)(const std::filesystem::path& folder);
};

class CameraDevices : public ::testing::TestWithParam<FolderCase> {};

TEST_P(CameraDevices, MissingOrUnusableDevicesAreUnavailable) {
  TestFolder folder;
  GetParam().make(folder.path());
  EXPECT_EQ(status_for_folder(folder.path().string()), sensor_status::unavailable);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraDevices,
    ::testing::Values(
        FolderCase{"NoDevice", [](const std::filesystem::path&) {}},
        FolderCase{"NoSuchFolder", [](const std::filesystem::path& f) { std::filesystem::remove_all(f); }},
        // Opens, but answers no video ioctl.
        FolderCase{"NodeIsAPlainFile", [](const std::filesystem::path& f) { std::ofstream(f / "video0") << "x"; }},
        // Cannot be opened for reading and writing at all.
        FolderCase{"NodeIsAFolder",
                   [](const std::filesystem::path& f) { std::filesystem::create_directory(f / "video0"); }},
        FolderCase{"OtherNamesOnly",
                   [](const std::filesystem::path& f) {
                     // Near misses of a usable name: no number, a letter before the number, and
                     // another prefix. Each file exists and can be opened, so only the name can
                     // rule it out.
                     std::ofstream(f / "video") << "x";
                     std::ofstream(f / "videoX1") << "x";
                     std::ofstream(f / "audio0") << "x";
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraDevices, ANodeThatRefusesAccessIsDenied) {
  TestFolder folder;
  const std::filesystem::path node = folder.path() / "video0";
  std::ofstream(node) << "x";
  ASSERT_EQ(chmod(node.c_str(), 0), 0);
  // The folder itself is opened to everyone, so that the refusal comes from the node and not from
  // the way to it.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  // Root opens anything, so the search runs as an ordinary user.
  const pid_t child = fork();
  if (child == 0) {
    // The group is changed first, because after setuid the process may no longer have the right to
    // do so. Exit code 100 reports that dropping the rights failed.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    // The status travels back as the exit code. _exit skips the destructors and exit handlers
    // copied by fork, so the child does not clean up the folder or finish the parent's test run.
    _exit(status_for_folder(folder.path().string()));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), sensor_status::access_denied);
}

// ---- Device and format choice ----

TEST(CameraChoice, TakesTheFirstColourCamera) {
  // An empty list gives -1. If every name is ruled out, as in the fourth check, the first camera
  // is taken after all.
  EXPECT_EQ(choose_camera_device({}), -1);
  EXPECT_EQ(choose_camera_device({"Integrated IR Camera", "Integrated Camera"}), 1);
  EXPECT_EQ(choose_camera_device({"Infrared Sensor", "Depth Sensor", "USB Webcam"}), 2);
  EXPECT_EQ(choose_camera_device({"RealSense Depth", "Front Infrared"}), 0);
  EXPECT_EQ(choose_camera_device({"Webcam IRIS", "Webcam"}), 1);  // " IR" is a plain substring test
  EXPECT_EQ(choose_camera_device({"Webcam ir", "Webcam"}), 0);    // ... and case-sensitive
}

// A lower score is better: the width difference counts in full, the height difference at 0.35 and
// the rate difference at 3. So 640 x 480 at 30 scores 84 + 320 + 54 = 458. The 1000 added below 7
// per second outweighs that, which is why 640 x 480 at 15, with 413, beats 320 x 240 at 6, with
// 1018.
TEST(CameraChoice, PrefersNear320By240At12PerSecond) {
  EXPECT_DOUBLE_EQ(camera_format_score(320, 240, 12), 0);
  EXPECT_DOUBLE_EQ(camera_format_score(640, 480, 30), 0.35 * 240 + 320 + 3 * 18);
  EXPECT_DOUBLE_EQ(camera_format_score(320, 240, 5), 3 * 7 + 1000);  // below 7 per second is avoided
  EXPECT_LT(camera_format_score(640, 480, 15), camera_format_score(320, 240, 6));
  EXPECT_LT(camera_format_score(352, 288, 15), camera_format_score(640, 480, 15));
}

// ---- Injected frames ----

// A scene played to the camera body: what each taken frame shows.
struct Scene {
  // The two atomics are shared between the worker's thread and the test while a run is going. The
  // plain fields below must be set before the worker is configured.
  std::atomic<int> takes{0};
  std::atomic<bool> closed{false};
  int width = 160, height = 120;
  bool stale = false;    // frames arrive 1 s old
  int throw_after = -1;  // takes before the device fails
  bool throw_denied = false;
};
// Sources are created inside the worker by a function without arguments, so they find their scene
// here. It must stay set until the last source is destroyed, since the destructor writes to it.
Scene* scene = nullptr;

class PlayedSource final : public CameraSource {
 public:
  ~PlayedSource() override { scene->closed = true; }
  bool take_frame(CameraFrame& frame) override {
    // Takes are counted from 0, so throw_after = 4 delivers four frames and fails on the fifth,
    // and 0 fails at once.
    const int k = scene->takes++;
    if (scene->throw_after >= 0 && k >= scene->throw_after)
      throw CameraError("camera disconnected", scene->throw_denied);
    // A bright square sweeping right over a dark room, 4 % of the width a frame.
    pixels_.assign(static_cast<size_t>(scene->width) * scene->height * 4, 20);
    const int side = scene->height / 5;
    // The square starts at 10 % of the width, reaches 86 % after 20 frames and then jumps back. At
    // 160 pixels the last position is 137, and with a side of 24 it would run past the edge, hence
    // the width check in the loop.
    const int x0 = static_cast<int>((0.1 + 0.04 * (k % 20)) * scene->width), y0 = scene->height / 2 - side / 2;
    for (int y = y0; y < y0 + side; ++y) {
      for (int x = x0; x < x0 + side && x < scene->width; ++x) {
        uint8_t* p = &pixels_[(static_cast<size_t>(y) * scene->width + x) * 4];
        p[0] = p[1] = p[2] = 230;
      }
    }
    // The frame borrows the source's buffer, so its pixels hold only until the next take or the
    // end of the source.
    frame.pixels = pixels_.data();
    frame.pitch = scene->width * 4;
    frame.width = scene->width;
    frame.height = scene->height;
    frame.arrival = steady_seconds() - (scene->stale ? 1.0 : 0.0);
    return true;
  }

 private:
  std::vector<uint8_t> pixels_;
};

void played_body(SensorWorker& w, int32_t g, const std::string&) {
  run_motion_camera(w, g, [] { return std::unique_ptr<CameraSource>(new PlayedSource); });
}

// The worker is a local of each test body, so it is destroyed before TearDown clears the pointer
// its source uses.
class InjectedCamera : public ::testing::Test {
 protected:
  void SetUp() override { scene = &played; }
  void TearDown() override { scene = nullptr; }
  Scene played;
};

TEST_F(InjectedCamera, AMovingBlobPostsMotionTargetsAndSwitchingOffStopsTheRun) {
  const int threads_before = testing_support::thread_count();
  SensorWorker w;
  w.configure(true, played_body, "");
  InteractionEvent motion;
  int32_t count = 0;
  // Waits up to 10 s and keeps the latest motion event seen, since a later snapshot may no longer
  // hold it. The status is checked on every pass, so even a brief drop to unavailable is noticed.
  for (int i = 0; i < 2000 && motion.kind != 11; ++i) {
    const SensorSnapshot s = w.read();
    if (s.event.kind == 11) motion = s.event;
    count = s.count;
    EXPECT_NE(s.status, sensor_status::unavailable);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(motion.kind, 11) << "no motion after " << count << " frames";
  EXPECT_EQ(w.read().status, sensor_status::running);
  EXPECT_GE(count, 3);         // from the third tracked frame on
  EXPECT_LT(motion.vx, 0.0f);  // moving right in the image is leftward on screen
  EXPECT_GT(motion.x, 0.0f);
  EXPECT_LT(motion.x, 1.0f);
  // The square is centred on the middle row of the picture, so the target has to lie near half the
  // height.
  EXPECT_NEAR(motion.y, 0.5f, 0.1f);

  // Off: the run ends without waiting out its pacing, the device is closed.
  w.configure(false, played_body, "");
  const int takes_at_off = played.takes;
  for (int i = 0; i < 2000 && !played.closed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(played.closed);
  // One more take is allowed for a frame that was already under way when the worker was switched
  // off.
  EXPECT_LE(played.takes, takes_at_off + 1);
  EXPECT_EQ(w.read().status, sensor_status::off);
  w.shutdown();
  EXPECT_EQ(testing_support::thread_count_settled(threads_before), threads_before);
}

struct FailureCase {
  const char* name;
  int throw_after;
  bool denied;
  bool stale;
  int32_t status;
};

class InjectedFailure : public InjectedCamera, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InjectedFailure, EndsTheRunWithItsStatus) {
  played.throw_after = GetParam().throw_after;
  played.throw_denied = GetParam().denied;
  played.stale = GetParam().stale;
  SensorWorker w;
  w.configure(true, played_body, "");
  // Stale frames only: the watchdog gives up after 5 s without a fresh one.
  int32_t status = w.read().status;
  // The limit of 20 s leaves ample room for the 5 s watchdog of the stale case.
  for (int i = 0; i < 4000 && (status == sensor_status::connecting || status == sensor_status::running); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    status = w.read().status;
  }
  // Checked as soon as the final status shows, so the device must be released before that status
  // is posted.
  EXPECT_TRUE(played.closed);
  EXPECT_EQ(status, GetParam().status);
  if (GetParam().stale) {
    EXPECT_EQ(w.read().count, 0) << "stale frames are not processed";
  }
}

// Unplugged fails after four good frames and AccessRefused on the very first. NoFreshFrame never
// throws, as its -1 disables the failure, so only the watchdog can end that run.
INSTANTIATE_TEST_SUITE_P(Table, InjectedFailure,
                         ::testing::Values(FailureCase{"Unplugged", 4, false, false, sensor_status::unavailable},
                                           FailureCase{"AccessRefused", 0, true, false, sensor_status::access_denied},
                                           FailureCase{"NoFreshFrame", -1, false, true, sensor_status::unavailable}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tracker without activity is polled every 0.32 s. Activity 1.0 s ago shortens that to 0.2 s,
// and at 1.3 s the slow pace is back, so the switch lies between those two ages.
TEST(CameraPacing, QuickerWhileFollowing) {
  MotionTracker tracker;
  EXPECT_DOUBLE_EQ(motion_follow_interval(tracker, 100.0), 0.32);
  tracker.last_activity_time = 99.0;
  EXPECT_DOUBLE_EQ(motion_follow_interval(tracker, 100.0), 0.2);
  EXPECT_DOUBLE_EQ(motion_follow_interval(tracker, 100.3), 0.32);
}

}  // namespace
}  // namespace tidemere
