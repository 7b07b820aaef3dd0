#include "sensing/camera_body.h"

#include <algorithm>

namespace tidemere {
namespace {

constexpr double active_interval = 0.2;  // 5 frames a second while following
constexpr double quiet_interval = 0.32;  // about 3 otherwise
constexpr double activity_window = 1.2;

std::unique_ptr<CameraSource> open_default_camera() { return open_camera(); }

// Takes the newest fresh frame, runs the tracker and posts; false when there
// was no fresh frame.
bool process_frame(SensorWorker& worker, int32_t generation, CameraSource& source, MotionTracker& tracker) {
  CameraFrame frame;
  if (!source.take_frame(frame)) return false;
  if (steady_seconds() - frame.arrival > event_freshness_seconds) return false;
  const InteractionEvent event =
      track_motion(tracker, frame.pixels, frame.pitch, frame.width, frame.height, frame.arrival);
  worker.post(generation, event, 0, 0, 0);
  return true;
}

}  // namespace

double motion_follow_interval(const MotionTracker& tracker, double now) {
  return now - tracker.last_activity_time <= activity_window ? active_interval : quiet_interval;
}

void run_motion_camera(SensorWorker& worker, int32_t generation, CameraOpener open) {
  try {
    MotionTracker tracker;
    if (!worker.alive(generation)) return;
    std::unique_ptr<CameraSource> source = open();
    double last_frame = steady_seconds();
    for (;;) {
      const double t = steady_seconds();
      if (process_frame(worker, generation, *source, tracker)) last_frame = t;
      if (t - last_frame > camera_watchdog_seconds) throw CameraError("camera stalled", false);
      const double interval = motion_follow_interval(tracker, t);
      const int ms = std::max(1, static_cast<int>((interval - (steady_seconds() - t)) * 1000.0));
      if (!worker.wait(generation, ms)) break;
    }
  } catch (const CameraError& error) {
    worker.set_status(generation, error.access_denied ? sensor_status::access_denied : sensor_status::unavailable);
  }
}

void motion_follow_body(SensorWorker& worker, int32_t generation, const std::string&) {
  run_motion_camera(worker, generation, open_default_camera);
}

void gesture_body(SensorWorker& worker, int32_t generation, const std::string&) {
  worker.set_status(generation, sensor_status::pose_unavailable);
}

}  // namespace tidemere
