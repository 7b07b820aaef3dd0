/*
 * Condenses the latest snapshots of the camera and microphone workers into one readout, then picks
 * a caption for each device row. update_device_readout has to run first, since the caption
 * functions read what it stored. Both fall back to the same status mapping while their device is
 * not running, so the finer hints apply to a running device.
 */
#include "sensing/device_readout.h"

#include <algorithm>
#include <cmath>

namespace tidemere {
namespace {

DeviceCaption failure_caption(int32_t status) {
  switch (status) {
    case sensor_status::connecting: return DeviceCaption::connecting;
    case sensor_status::access_denied: return DeviceCaption::access_denied;
    case sensor_status::unavailable: return DeviceCaption::device_unavailable;
    case sensor_status::pose_unavailable: return DeviceCaption::pose_unavailable;
    default: return DeviceCaption::none;
  }
}

}  // namespace

void update_device_readout(DeviceReadout& r, const SensorSnapshot& camera, const SensorSnapshot& microphone,
                           double now) {
  r.camera_status = camera.status;
  r.camera_presence = camera.presence;
  r.microphone_status = microphone.status;
  if (microphone.status == sensor_status::running) {
    if (microphone.level > loud_input_level) r.last_loud_time = now;
    // The floor of 0.0001 is -80 dB, the bottom of the meter, and keeps log10 away from zero. A
    // level of 0.01 gives -40 dB and a meter of 0.5.
    const float db = 20.0f * std::log10(std::max(microphone.level, 0.0001f));
    r.microphone_meter = std::max(std::clamp((db + 80.0f) / 80.0f, 0.0f, 1.0f), 0.86f * r.microphone_meter);
  } else {
    r.microphone_meter = 0;
    // Moves along while the microphone is not running, so the low-input delay counts from the
    // moment it starts.
    r.last_loud_time = now;
  }
}

DeviceCaption camera_caption(const DeviceReadout& r, bool gesture_mode) {
  if (r.camera_status != sensor_status::running) return failure_caption(r.camera_status);
  if (!gesture_mode) return DeviceCaption::waiting_for_movement;
  if (r.camera_presence == 2) return DeviceCaption::hand_in_view;
  return r.camera_presence == 1 ? DeviceCaption::person_in_view : DeviceCaption::camera_active;
}

DeviceCaption microphone_caption(const DeviceReadout& r, double now) {
  if (r.microphone_status != sensor_status::running) return failure_caption(r.microphone_status);
  return now - r.last_loud_time > low_input_seconds ? DeviceCaption::very_low_input : DeviceCaption::listening;
}

}  // namespace tidemere
