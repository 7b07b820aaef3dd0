// Shared by the program tests of the sensing devices: benchmark runs with
// both devices on, their report, and a machine whose only sound device is
// the sound server a test starts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/program_launcher.h"
#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"
#include "tests/platform/xvfb_server.h"
#include "tests/sensing/pulse_server.h"
#include "tests/sensing/synthesized_sounds.h"

namespace tidemere::testing_support {

inline std::vector<std::string> benchmark_args(const char* seconds) {
  return {"--benchmark", seconds, "--benchmark-inputs", "--report", "r.json", "--width", "320", "--height", "180"};
}

inline nlohmann::json report_of(const TestFolder& folder) {
  return nlohmann::json::parse(read_text(folder.file("r.json")), nullptr, false);
}

// An ALSA configuration whose "default" is a card that does not exist, so
// only the sound server can be heard.
inline void no_alsa_device(const TestFolder& folder) {
  const std::string path = folder.file("no-device.conf");
  std::ofstream(path) << "pcm.!default { type hw card 99 }\n";
  setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
}

class SensingProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(program_path())) << "build the tidemere executable first";
    no_alsa_device(folder);
  }
  void TearDown() override { unsetenv("ALSA_CONFIG_PATH"); }
  TestFolder folder;
};

}  // namespace tidemere::testing_support
