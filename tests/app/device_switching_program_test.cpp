// Switching the devices on and off many times in a row while the aquarium
// runs neither leaks, crashes nor hangs.
#include <algorithm>

#include "tests/app/sensing_program.h"

namespace tidemere {
namespace {

using namespace testing_support;

// Pausing switches both devices off, resuming switches them on again.
TEST_F(SensingProgram, SwitchingTheDevicesOnAndOffTwoHundredTimes) {
  tidemere::testing::XvfbServer x("1280x720x24");
  PulseServer server(folder.path() / "pulse");
  ASSERT_TRUE(server.ready()) << server.log();
  const pid_t program = start_background_program(folder, benchmark_args("20"), true);
  ASSERT_TRUE(server.wait_for_recording(30)) << "the program never opened the microphone";
  const std::string window = [] {
    FILE* pipe = popen("xdotool search --sync --classname tidemere 2>/dev/null | head -1", "r");
    char id[64] = {};
    if (pipe) {
      if (!fgets(id, sizeof id, pipe)) id[0] = 0;
      pclose(pipe);
    }
    return std::string(id, strcspn(id, "\n"));
  }();
  ASSERT_FALSE(window.empty());
  // Keys typed the way a keyboard types them (XTest), into the focused window.
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + window + " 2>/dev/null").c_str()), 0);
  const auto press_z = [&](int times) {
    const std::string command = "xdotool key --delay 8 --repeat " + std::to_string(times) + " z 2>/dev/null";
    return std::system(command.c_str()) == 0;
  };
  const auto streams_become = [&](int n) {
    for (int i = 0; i < 400; ++i) {
      if (server.recording_streams() == n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  };
  // One pause and resume to see that the keys arrive and switch the microphone.
  ASSERT_TRUE(press_z(1));
  ASSERT_TRUE(streams_become(0)) << "pausing did not switch the microphone off";
  ASSERT_TRUE(press_z(1));
  ASSERT_TRUE(streams_become(1)) << "resuming did not switch it on again";
  // 198 more cycles in batches of 18, the resident memory after each.
  std::vector<long> resident;
  for (int batch = 0; batch < 11; ++batch) {
    ASSERT_TRUE(press_z(36));
    resident.push_back(resident_kb(program));
  }
  ASSERT_TRUE(streams_become(1));
  EXPECT_EQ(finish_program(program), 0) << read_text(folder.file("stderr.txt"));
  EXPECT_FALSE(report_of(folder).is_discarded());
#if !defined(__SANITIZE_ADDRESS__)
  // Flat: a device session left behind would grow every batch. The typical
  // (median) batch grows by less than 64 kB, which also lets through a
  // one-time allocation of the renderer on the way.
  // Sanitizer builds hold freed memory in quarantine, so there only the
  // crash and the hang are checked.
  std::vector<long> growth;
  for (size_t i = 1; i < resident.size(); ++i) growth.push_back(resident[i] - resident[i - 1]);
  std::sort(growth.begin(), growth.end());
  std::string trace;
  for (long r : resident) trace += std::to_string(r) + " ";
  EXPECT_LT(growth[growth.size() / 2], 64) << "resident kB per batch: " << trace;
  std::printf("resident kB after each batch of 18 cycles: %s\n", trace.c_str());
#endif
}

}  // namespace
}  // namespace tidemere
