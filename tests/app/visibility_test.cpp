// A desktop window that is completely covered draws nothing until it shows
// again. The program runs in a window on a private X server and writes a
// motion-trace row block for every frame it produces, so the trace file
// stops growing while another window covers it and grows again after.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/program_runner.h"
#include "tests/platform/xvfb_server.h"

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xlib.h>

namespace tidemere {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;

uintmax_t size_of(const std::string& path) {
  std::error_code e;
  const uintmax_t s = std::filesystem::file_size(path, e);
  return e ? 0 : s;
}

// Waits up to `limit` for the file to grow past `from`.
bool grows(const std::string& path, uintmax_t from, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (size_of(path) > from) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(Visibility, CoveredWindowDrawsNothingUntilItShowsAgain) {
  TestFolder folder;
  tidemere::testing::XvfbServer xvfb("1280x720x24");
  ASSERT_TRUE(xvfb.running());
  const std::string trace = folder.file("t.csv");
  const std::string program = program_path().string();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    setenv("LOCALAPPDATA", folder.file("local").c_str(), 1);
    setenv("HOME", folder.file("home").c_str(), 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0").c_str(), 1);
    execl(program.c_str(), program.c_str(), "--trace", trace.c_str(), "--fish", "28", "--width", "320", "--height",
          "180", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);

  EXPECT_TRUE(grows(trace, 0, 20s)) << "the window never drew";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window cover = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1280, 720, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  std::this_thread::sleep_for(500ms);  // the frame in flight lands
  const uintmax_t covered = size_of(trace);
  EXPECT_FALSE(grows(trace, covered, 2500ms)) << "a covered window kept drawing";

  XDestroyWindow(display, cover);
  XSync(display, False);
  EXPECT_TRUE(grows(trace, size_of(trace), 10s)) << "the window did not draw again once shown";
  XCloseDisplay(display);

  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace
}  // namespace tidemere
