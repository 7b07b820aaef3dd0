// The Windows camera on a system without its media features (Windows N
// editions ship without them): CTest takes the source reader's library
// away, and switching the camera on leaves the aquarium running with the
// device unavailable.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/camera_source.h"
#include "sensing/camera_body.h"

namespace tidemere {
namespace {

TEST(CameraWithoutMedia, TheMissingLibraryMakesTheDeviceUnavailable) {
  try {
    open_camera();
    ADD_FAILURE() << "a camera opened";
  } catch (const CameraError& error) {
    EXPECT_STREQ(error.what(), "camera library");
    EXPECT_FALSE(error.access_denied);
  }
  SensorWorker w;
  w.configure(true, motion_follow_body, "");
  int32_t status = sensor_status::connecting;
  for (const double end = steady_seconds() + 10; steady_seconds() < end;) {
    if ((status = w.read().status) != sensor_status::connecting) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(status, sensor_status::unavailable);
  w.shutdown();
}

}  // namespace
}  // namespace tidemere
