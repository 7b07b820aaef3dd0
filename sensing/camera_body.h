// The camera bodies of the camera worker: open the device, then take the
// newest frame at the recognisers' pace, hand it to the recogniser of the
// mode and post the result, until the generation ends or the device fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/camera_source.h"
#include "sensing/motion_tracker.h"
#include "sensing/sensor_worker.h"

namespace tidemere {

// Opens the frame source a camera run reads; the program's opener is the
// platform's default device, tests pass their own.
using CameraOpener = std::unique_ptr<CameraSource> (*)();

// No frame for this long means the camera has gone.
inline constexpr double camera_watchdog_seconds = 5.0;

// The wait between two frames in motion-follow mode: quicker while the
// tracker follows something.
double motion_follow_interval(const MotionTracker& tracker, double now);

// One camera run in motion-follow mode on the source `open` gives. A device
// failure sets status 3 (access refused) or 4 (missing, busy, unplugged,
// silent for 5 s).
void run_motion_camera(SensorWorker& worker, int32_t generation, CameraOpener open);

// One camera run in gesture mode: the pose and gesture networks (the pose
// model at `pose_model`, the gesture model beside it, the runtime library
// from the program's folder unless given) on the frames of the source
// `open` gives. Networks that do not load set status 5; a failure of a run
// sets status 4.
void run_gesture_camera(SensorWorker& worker, int32_t generation, CameraOpener open,
                        const std::filesystem::path& pose_model, const std::filesystem::path& runtime_library);

// The bodies the frame loop configures the camera worker with.
void motion_follow_body(SensorWorker& worker, int32_t generation, const std::string& parameter);
// Gesture mode's parameter is the pose model's path.
void gesture_body(SensorWorker& worker, int32_t generation, const std::string& pose_model_path);

}  // namespace tidemere
