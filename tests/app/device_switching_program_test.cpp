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
  // 198 more cycles in batches of 18; after each, with the microphone on
  // again, the open files, threads and resident memory.
  std::vector<long> files, threads, resident;
  for (int batch = 0; batch < 11; ++batch) {
    ASSERT_TRUE(press_z(36));
    ASSERT_TRUE(streams_become(1));
    files.push_back(settled_count(program, "fd"));
    threads.push_back(settled_count(program, "task"));
    resident.push_back(resident_kb(program));
  }
  EXPECT_EQ(finish_program(program), 0) << read_text(folder.file("stderr.txt"));
  EXPECT_FALSE(report_of(folder).is_discarded());
  std::string trace;
  for (size_t i = 0; i < files.size(); ++i)
    trace += std::to_string(files[i]) + "/" + std::to_string(threads[i]) + "/" + std::to_string(resident[i]) + " ";
  std::printf("files/threads/resident kB after each batch of 18 cycles: %s\n", trace.c_str());
  // A device session left behind keeps its connection, its files and its
  // thread: after the last batch the program holds no more of them than
  // after the first.
  EXPECT_GT(files.front(), 0);
  EXPECT_LE(files.back(), files.front()) << trace;
  EXPECT_LE(threads.back(), threads.front()) << trace;
#if !defined(__SANITIZE_ADDRESS__)
  // The software rasteriser's memory rises to a plateau and swings by
  // several megabytes from frame to frame as its passes come and go, so
  // resident memory only bounds what the files and threads cannot see: a
  // leak of a few hundred kilobytes a cycle. Sanitizer builds hold freed
  // memory in quarantine, so there it is not checked.
  EXPECT_LT(resident.back() - resident.front(), 48 * 1024) << trace;
#endif
}

}  // namespace
}  // namespace tidemere
