// Switching the devices on and off many times in a row while the aquarium
// runs neither leaks, crashes nor hangs.
#include "tests/app/sensing_program.h"

namespace tidemere {
namespace {

using namespace testing_support;

// Pausing switches both devices off, resuming switches them on again.
TEST_F(SensingProgram, SwitchingTheDevicesOnAndOffTwoHundredTimes) {
  tidemere::testing::XvfbServer x("1280x720x24");
  PulseServer server(folder.path() / "pulse");
  ASSERT_TRUE(server.ready()) << server.log();
  const pid_t program = start_program(folder, benchmark_args("20"), true);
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
  ASSERT_TRUE(press_z(198));  // the first hundred cycles settle what the run allocates once
  ASSERT_TRUE(streams_become(1));
  const long settled = resident_kb(program);
  ASSERT_TRUE(press_z(200));  // 200 cycles in all
  ASSERT_TRUE(streams_become(1));
  const long after = resident_kb(program);
  EXPECT_EQ(finish_program(program), 0) << read_text(folder.file("stderr.txt"));
  EXPECT_FALSE(report_of(folder).is_discarded());
#if !defined(__SANITIZE_ADDRESS__)
  // Flat: the second hundred cycles add less than 40 kB a cycle (a device
  // session left behind would cost far more). Sanitizer builds hold freed
  // memory in quarantine, so there only the crash and the hang are checked.
  EXPECT_LT(after - settled, 4096) << settled << " kB, then " << after << " kB";
  std::printf("resident: %ld kB after 100 cycles, %ld kB after 200\n", settled, after);
#else
  (void)settled;
  (void)after;
#endif
}

}  // namespace
}  // namespace tidemere
