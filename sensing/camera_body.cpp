#include "sensing/camera_body.h"

#include <algorithm>

#include "platform/error.h"
#include "sensing/gesture_models.h"

namespace tidemere {
namespace {

constexpr double active_interval = 0.2;  // 5 frames a second while following
constexpr double quiet_interval = 0.32;  // about 3 otherwise
constexpr double activity_window = 1.2;
constexpr double gesture_interval = 1.0 / 12.0;  // the pose network at most 12 times a second

std::unique_ptr<CameraSource> open_default_camera() { return open_camera(); }

// Takes the newest fresh frame, runs the recogniser of the mode (gesture
// mode when `models` is given, else the motion tracker) and posts; false
// when there was no fresh frame.
bool process_frame(SensorWorker& worker, int32_t generation, CameraSource& source, MotionTracker& tracker,
                   ModelSet* models) {
  CameraFrame frame;
  if (!source.take_frame(frame)) return false;
  if (steady_seconds() - frame.arrival > event_freshness_seconds) return false;
  if (models) {
    const GestureFrame result =
        gesture_mode_frame(*models, frame.pixels, frame.pitch, frame.width, frame.height, frame.arrival);
    worker.post(generation, result.event, 0, 0, result.presence);
    return true;
  }
  const InteractionEvent event =
      track_motion(tracker, frame.pixels, frame.pitch, frame.width, frame.height, frame.arrival);
  worker.post(generation, event, 0, 0, 0);
  return true;
}

void run_camera(SensorWorker& worker, int32_t generation, CameraOpener open, ModelSet* models) {
  try {
    MotionTracker tracker;
    if (!worker.alive(generation)) return;
    std::unique_ptr<CameraSource> source = open();
    double last_frame = steady_seconds();
    for (;;) {
      const double t = steady_seconds();
      if (process_frame(worker, generation, *source, tracker, models)) last_frame = t;
      if (t - last_frame > camera_watchdog_seconds) throw CameraError("camera stalled", false);
      const double interval = models ? gesture_interval : motion_follow_interval(tracker, t);
      const int ms = std::max(1, static_cast<int>((interval - (steady_seconds() - t)) * 1000.0));
      if (!worker.wait(generation, ms)) break;
    }
  } catch (const CameraError& error) {
    worker.set_status(generation, error.access_denied ? sensor_status::access_denied : sensor_status::unavailable);
  } catch (const Error&) {
    // A runtime failure or an output of the wrong size during a run.
    worker.set_status(generation, sensor_status::unavailable);
  }
}

}  // namespace

double motion_follow_interval(const MotionTracker& tracker, double now) {
  return now - tracker.last_activity_time <= activity_window ? active_interval : quiet_interval;
}

void run_motion_camera(SensorWorker& worker, int32_t generation, CameraOpener open) {
  run_camera(worker, generation, open, nullptr);
}

void run_gesture_camera(SensorWorker& worker, int32_t generation, CameraOpener open,
                        const std::filesystem::path& pose_model, const std::filesystem::path& runtime_library) {
  if (!worker.alive(generation)) return;
  // The networks load before the device opens: without them there is
  // nothing to do with its frames.
  ModelSet models;
  try {
    models = load_models(pose_model, runtime_library);
  } catch (const Error&) {
    worker.set_status(generation, sensor_status::pose_unavailable);
    return;
  }
  run_camera(worker, generation, open, &models);
  release_models(models);
}

void motion_follow_body(SensorWorker& worker, int32_t generation, const std::string&) {
  run_motion_camera(worker, generation, open_default_camera);
}

void gesture_body(SensorWorker& worker, int32_t generation, const std::string& pose_model_path) {
  run_gesture_camera(worker, generation, open_default_camera, pose_model_path, {});
}

}  // namespace tidemere
