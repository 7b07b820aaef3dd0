// The microphone worker against real sound servers and devices: a private
// PulseAudio server whose default source hears what the test plays, ALSA's
// "default" reached through the fallback path, and a machine with neither.
#include "sensing/microphone_body.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/test_folder.h"
#include "tests/sensing/pulse_server.h"
#include "tests/sensing/sensing_threads.h"
#include "tests/sensing/synthesized_sounds.h"

namespace tidemere {
namespace {

using namespace testing_support;

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// An ALSA configuration whose "default" is a sound card that does not exist.
std::string no_alsa_device(const TestFolder& folder) {
  const std::string path = folder.file("no-device.conf");
  std::ofstream(path) << "pcm.!default { type hw card 99 }\n";
  return path;
}

// ... or PulseAudio's ALSA plugin, talking to the given server.
std::string alsa_through(const TestFolder& folder, const std::string& socket) {
  const std::string path = folder.file("pulse.conf");
  std::ofstream(path) << "pcm_type.pulse { lib \"/usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so\" }\n"
                      << "pcm.!default { type pulse server \"unix:" << socket << "\" }\n";
  return path;
}

struct Heard {
  int32_t status = 0;
  int32_t count = 0;
  uint8_t flag = 0;
  float level = 0;
  std::vector<int> kinds;
};

// Reads the worker like the frame loop (every 20 ms) until `until` holds
// or `seconds` pass.
template <typename Until>
Heard listen(SensorWorker& w, double seconds, Until until) {
  Heard heard;
  const double end = steady_seconds() + seconds;
  while (steady_seconds() < end) {
    const SensorSnapshot s = w.read();
    heard.status = s.status;
    heard.count = s.count;
    heard.flag = s.flag;
    heard.level = std::max(heard.level, s.level);
    if (s.event.kind != 0) heard.kinds.push_back(s.event.kind);
    if (until(heard)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return heard;
}

std::string clap_and_knock(const TestFolder& folder) {
  const int rate = 48000;
  std::vector<float> track = hiss(rate, 2.4, 0.002f);
  place(track, clap(rate), rate, 0.5);
  place(track, knock(rate), rate, 1.5);
  const std::string wav = folder.file("clap_knock.wav");
  write_wav(wav, track, rate, 1, WavFormat::pcm16);
  return wav;
}

class Microphone : public ::testing::Test {
 protected:
  TestFolder folder;
};

TEST_F(Microphone, HearsClapsAndKnocksThroughTheSoundServer) {
  PulseServer server(folder.path() / "pulse");
  ASSERT_TRUE(server.ready()) << server.log();
  ScopedEnv alsa("ALSA_CONFIG_PATH", no_alsa_device(folder));
  const std::string wav = clap_and_knock(folder);
  SensorWorker w;
  w.configure(true, microphone_body, "");
  Heard heard = listen(w, 10, [](const Heard& h) { return h.status == sensor_status::running; });
  ASSERT_EQ(heard.status, sensor_status::running);
  EXPECT_EQ(heard.flag, 1) << "blocks of the primary path";
  const pid_t player = server.start_playing(wav);
  heard = listen(w, 6, [](const Heard& h) { return h.kinds.size() >= 2; });
  EXPECT_TRUE(PulseServer::finish_playing(player));
  EXPECT_EQ(heard.kinds, (std::vector<int>{4, 5}));
  EXPECT_GT(heard.level, 0.1f);
  EXPECT_GT(heard.count, 100);  // 10 ms blocks
  w.shutdown();
}

// A stereo float source is analysed on its louder channel, never on a mix:
// here the left channel carries the clap in opposite phase, so a mix of the
// two would be silent.
TEST_F(Microphone, AnalysesTheLouderChannelOfAStereoSource) {
  PulseServer server(folder.path() / "pulse");
  ASSERT_TRUE(server.ready()) << server.log();
  ScopedEnv alsa("ALSA_CONFIG_PATH", no_alsa_device(folder));
  const int rate = 48000;
  std::vector<float> right = hiss(rate, 1.5, 0.002f);
  place(right, clap(rate), rate, 0.5);
  std::vector<float> stereo(right.size() * 2);
  for (size_t i = 0; i < right.size(); ++i) {
    stereo[2 * i] = -right[i];
    stereo[2 * i + 1] = right[i];
  }
  const std::string wav = folder.file("opposite.wav");
  write_wav(wav, stereo, rate, 2, WavFormat::float32);
  SensorWorker w;
  w.configure(true, microphone_body, "");
  ASSERT_EQ(listen(w, 10, [](const Heard& h) { return h.status == sensor_status::running; }).status,
            sensor_status::running);
  const pid_t player = server.start_playing(wav);
  const Heard heard = listen(w, 4, [](const Heard& h) { return !h.kinds.empty(); });
  EXPECT_TRUE(PulseServer::finish_playing(player));
  EXPECT_EQ(heard.kinds, (std::vector<int>{4}));
  w.shutdown();
}

TEST_F(Microphone, FallsBackToAlsaWhereNoServerAnswers) {
  PulseServer server(folder.path() / "pulse");
  ASSERT_TRUE(server.ready()) << server.log();
  // The primary path finds no server; ALSA's default reaches the real one.
  ScopedEnv pulse("PULSE_SERVER", "unix:" + folder.file("nobody-here"));
  ScopedEnv alsa("ALSA_CONFIG_PATH", alsa_through(folder, server.socket()));
  const std::string wav = clap_and_knock(folder);
  SensorWorker w;
  w.configure(true, microphone_body, "");
  Heard heard = listen(w, 10, [](const Heard& h) { return h.status == sensor_status::running; });
  ASSERT_EQ(heard.status, sensor_status::running);
  EXPECT_EQ(heard.flag, 0) << "blocks of the fallback";
  const pid_t player = server.start_playing(wav);
  heard = listen(w, 6, [](const Heard& h) { return h.kinds.size() >= 2; });
  EXPECT_TRUE(PulseServer::finish_playing(player));
  EXPECT_EQ(heard.kinds, (std::vector<int>{4, 5}));
  w.shutdown();
}

TEST_F(Microphone, WithoutServerOrDeviceTheDeviceIsUnavailable) {
  const int threads = thread_count();
  ScopedEnv pulse("PULSE_SERVER", "unix:" + folder.file("nobody-here"));
  ScopedEnv alsa("ALSA_CONFIG_PATH", no_alsa_device(folder));
  SensorWorker w;
  w.configure(true, microphone_body, "");
  const Heard heard = listen(w, 10, [](const Heard& h) { return h.status != sensor_status::connecting; });
  EXPECT_EQ(heard.status, sensor_status::unavailable);
  EXPECT_EQ(heard.count, 0);
  // Switched off and on, it tries again, and fails again.
  w.configure(false, microphone_body, "");
  EXPECT_EQ(w.read().status, sensor_status::off);
  w.configure(true, microphone_body, "");
  EXPECT_EQ(listen(w, 10, [](const Heard& h) { return h.status != sensor_status::connecting; }).status,
            sensor_status::unavailable);
  w.shutdown();
  EXPECT_EQ(thread_count_settled(threads), threads);
}

TEST_F(Microphone, ASilentServerIsGivenUpForTheFallback) {
  PulseServer server(folder.path() / "pulse");
  ASSERT_TRUE(server.ready()) << server.log();
  ScopedEnv alsa("ALSA_CONFIG_PATH", no_alsa_device(folder));
  SensorWorker w;
  w.configure(true, microphone_body, "");
  ASSERT_EQ(listen(w, 10, [](const Heard& h) { return h.status == sensor_status::running; }).status,
            sensor_status::running);
  // The room falls silent for good: no data at all, not even zeros.
  ASSERT_TRUE(server.control("suspend-sink room 1"));
  const Heard heard = listen(w, 10, [](const Heard& h) { return h.status != sensor_status::running; });
  EXPECT_EQ(heard.status, sensor_status::unavailable);  // and there is no ALSA device
  w.shutdown();
}

}  // namespace
}  // namespace tidemere
