// What the interface shows of the two devices, refreshed from the workers'
// snapshots every produced frame: the statuses, the camera's presence, the
// microphone's level meter and the time of its last loud enough input, and
// the caption each device row shows.
#pragma once

#include <cstdint>

#include "sensing/sensor_worker.h"

namespace tidemere {

struct DeviceReadout {
  int32_t camera_status = sensor_status::off;
  int32_t camera_presence = 0;  // 0 nobody, 1 person, 2 hand
  int32_t microphone_status = sensor_status::off;
  float microphone_meter = 0;  // 0..1
  double last_loud_time = 0;   // steady-clock seconds
};

// Input quieter than this for too long makes the "very low input" hint.
inline constexpr float loud_input_level = 0.0005f;
inline constexpr double low_input_seconds = 2.5;

// Copies the statuses and presence and moves the meter: -80..0 dBFS of the
// posted level onto 0..1, falling by 14 % a frame after a loud sound.
void update_device_readout(DeviceReadout& readout, const SensorSnapshot& camera, const SensorSnapshot& microphone,
                           double now);

// The caption a device row shows, named after its interface text.
enum class DeviceCaption {
  none,                  // off
  connecting,            // "Connecting to device…"
  access_denied,         // "Access denied · check system privacy settings"
  device_unavailable,    // "Device unavailable · check connection and permissions"
  pose_unavailable,      // "Pose recognition unavailable"
  camera_active,         // "Camera active · bring your upper body into view"
  person_in_view,        // "Person in view · bring your hand into view"
  hand_in_view,          // "Hand in view"
  waiting_for_movement,  // "Waiting for movement"
  listening,             // "Listening for claps and knocks"
  very_low_input,        // "Very low input · check the default mic and input volume"
};

DeviceCaption camera_caption(const DeviceReadout& readout, bool gesture_mode);
DeviceCaption microphone_caption(const DeviceReadout& readout, double now);

}  // namespace tidemere
