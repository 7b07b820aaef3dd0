// The Windows microphone on a machine without sound: CTest points this test
// at a sound server that does not exist, so the audio engine finds no
// recording device and waveIn none either.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/audio_capture.h"
#include "sensing/microphone_body.h"

namespace tidemere {
namespace {

int32_t settled_status(SensorWorker& w) {
  const double end = steady_seconds() + 10;
  int32_t status = sensor_status::connecting;
  while (steady_seconds() < end && (status = w.read().status) == sensor_status::connecting) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status;
}

TEST(MicrophoneAbsent, NeitherPathOpensAndNothingIsRefused) {
  EXPECT_EQ(open_primary_audio([] { return true; }), nullptr);
  try {
    open_fallback_audio();
    ADD_FAILURE() << "waveIn opened a device";
  } catch (const AudioError& error) {
    EXPECT_FALSE(error.access_denied);
  }
  EXPECT_FALSE(microphone_access_denied());
}

TEST(MicrophoneAbsent, TheDeviceIsUnavailableEachTimeItIsSwitchedOn) {
  SensorWorker w;
  w.configure(true, microphone_body, "");
  EXPECT_EQ(settled_status(w), sensor_status::unavailable);
  EXPECT_EQ(w.read().count, 0);
  w.configure(false, microphone_body, "");
  EXPECT_EQ(w.read().status, sensor_status::off);
  w.configure(true, microphone_body, "");
  EXPECT_EQ(settled_status(w), sensor_status::unavailable);
  w.shutdown();
}

}  // namespace
}  // namespace tidemere
