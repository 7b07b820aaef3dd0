// What the device rows show: statuses and presence copied from the
// snapshots, the microphone meter, and the caption of each row.
#include "sensing/device_readout.h"

#include <gtest/gtest.h>

#include <string>

namespace tidemere {
namespace {

// The level is a linear amplitude, not decibels: 1.0 is 0 dBFS and 0.01 is -40 dBFS. Fields that
// are not set here keep the defaults of SensorSnapshot.
SensorSnapshot snapshot(int32_t status, float level = 0, int32_t presence = 0) {
  SensorSnapshot s;
  s.status = status;
  s.level = level;
  s.presence = presence;
  return s;
}

// The steps share one readout because the slow fall starts from the meter value left by the
// previous update.
TEST(DeviceReadout, MeterFollowsTheLevelInDecibelsAndFallsSlowly) {
  DeviceReadout r;
  const SensorSnapshot camera = snapshot(sensor_status::running, 0, 1);
  update_device_readout(r, camera, snapshot(sensor_status::running, 1.0f), 10.0);
  EXPECT_FLOAT_EQ(r.microphone_meter, 1.0f);  // 0 dBFS is a full meter
  EXPECT_EQ(r.last_loud_time, 10.0);
  EXPECT_EQ(r.camera_presence, 1);
  EXPECT_EQ(r.camera_status, sensor_status::running);
  update_device_readout(r, camera, snapshot(sensor_status::running, 0.00001f), 10.1);
  EXPECT_FLOAT_EQ(r.microphone_meter, 0.86f);  // falls by 14 % a frame
  EXPECT_EQ(r.last_loud_time, 10.0);           // -100 dBFS is not loud
  // A fresh readout is needed here: r still holds 0.86 from the loud update, and its slow fall
  // would hide that this level maps to zero.
  DeviceReadout quiet;
  update_device_readout(quiet, camera, snapshot(sensor_status::running, 0.00001f), 10.1);
  EXPECT_FLOAT_EQ(quiet.microphone_meter, 0.0f);  // below -80 dBFS the meter is empty
  // The scale runs from -80 to 0 dBFS, so -40 gives (-40 + 80) / 80 = 0.5. The rise from 0 is
  // taken in one update; only the fall is slowed.
  update_device_readout(quiet, camera, snapshot(sensor_status::running, 0.01f), 10.2);
  EXPECT_FLOAT_EQ(quiet.microphone_meter, 0.5f);  // -40 dBFS
  // A microphone that does not run empties the meter.
  update_device_readout(r, camera, snapshot(sensor_status::unavailable, 0.5f), 11.0);
  // The level passed was 0.5, about -6 dBFS, so the zero comes from the status. It also takes
  // effect at once, without the 14 % fall.
  EXPECT_EQ(r.microphone_meter, 0.0f);
  EXPECT_EQ(r.last_loud_time, 11.0);
  EXPECT_EQ(r.microphone_status, sensor_status::unavailable);
}

struct CaptionCase {
  // Becomes the suffix of the generated test name, so it must be unique in the table and hold only
  // letters and digits.
  const char* name;
  int32_t status;
  int32_t presence;
  bool gesture_mode;
  DeviceCaption camera;
};

class CameraCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CameraCaption, NamesTheStatus) {
  DeviceReadout r;
  // The fields are set directly, so the caption is tested without update_device_readout.
  r.camera_status = GetParam().status;
  r.camera_presence = GetParam().presence;
  EXPECT_EQ(camera_caption(r, GetParam().gesture_mode), GetParam().camera);
}

// The status numbers are written out, so renumbering them breaks this table. Status 2 is the one
// whose rows vary the other inputs: with presence 0, gesture mode decides between
// waiting_for_movement and camera_active.
INSTANTIATE_TEST_SUITE_P(Table, CameraCaption,
                         ::testing::Values(CaptionCase{"Off", 0, 0, false, DeviceCaption::none},
                                           CaptionCase{"Connecting", 1, 0, true, DeviceCaption::connecting},
                                           CaptionCase{"Denied", 3, 0, false, DeviceCaption::access_denied},
                                           CaptionCase{"Unavailable", 4, 0, false, DeviceCaption::device_unavailable},
                                           CaptionCase{"NoPose", 5, 0, true, DeviceCaption::pose_unavailable},
                                           CaptionCase{"MotionFollow", 2, 0, false,
                                                       DeviceCaption::waiting_for_movement},
                                           CaptionCase{"Nobody", 2, 0, true, DeviceCaption::camera_active},
                                           CaptionCase{"Person", 2, 1, true, DeviceCaption::person_in_view},
                                           CaptionCase{"Hand", 2, 2, true, DeviceCaption::hand_in_view}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MicrophoneCaption, ListensAndHintsAfterQuietInput) {
  DeviceReadout r;
  r.microphone_status = sensor_status::running;
  r.last_loud_time = 100.0;
  // Exactly 2.5 s after the last loud input still counts as listening; 2.51 s brings the hint.
  EXPECT_EQ(microphone_caption(r, 102.5), DeviceCaption::listening);
  EXPECT_EQ(microphone_caption(r, 102.51), DeviceCaption::very_low_input);
  r.microphone_status = sensor_status::access_denied;
  // At 200 the last loud input is 100 s old, yet the status is reported instead of the low-input
  // hint.
  EXPECT_EQ(microphone_caption(r, 200), DeviceCaption::access_denied);
  r.microphone_status = sensor_status::off;
  EXPECT_EQ(microphone_caption(r, 200), DeviceCaption::none);
}

}  // namespace
}  // namespace tidemere
