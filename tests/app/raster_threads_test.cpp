#include "app/raster_threads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gl_context.h"

namespace tidemere {
namespace {

struct ThreadCase {
  int processors;
  const char* user_value;
  int request;
};

class RasterThreads : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(RasterThreads, CapsOnlyLargeMachinesTheUserLeftAlone) {
  const ThreadCase& c = GetParam();
  EXPECT_EQ(raster_threads_to_request(c.processors, c.user_value), c.request);
}

INSTANTIATE_TEST_SUITE_P(Table, RasterThreads,
                         ::testing::Values(ThreadCase{1, nullptr, 0}, ThreadCase{2, nullptr, 0},
                                           ThreadCase{raster_thread_cap, nullptr, 0},
                                           ThreadCase{raster_thread_cap + 1, nullptr, raster_thread_cap},
                                           ThreadCase{15, nullptr, raster_thread_cap},
                                           ThreadCase{256, nullptr, raster_thread_cap}, ThreadCase{15, "8", 0},
                                           ThreadCase{15, "1", 0}, ThreadCase{2, "6", 0}, ThreadCase{15, "", 0},
                                           ThreadCase{0, nullptr, 0}));

int usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

std::string task_name(const std::filesystem::path& task) {
  std::ifstream in(task / "comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// The raster threads name themselves once they run, so on a busy machine
// some may still carry this thread's name just after the context is made:
// the count waits (up to five seconds) until every other thread has taken
// a name of its own.
int llvmpipe_threads() {
  const std::string own = task_name("/proc/thread-self");
  int count = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    count = 0;
    bool unnamed = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      if (task.path().filename() == std::to_string(gettid())) continue;
      const std::string name = task_name(task.path());
      if (name.rfind("llvmpipe-", 0) == 0) ++count;
      if (name == own) unnamed = true;
    }
    if (!unnamed) break;
    usleep(50000);
  }
  return count;
}

// In a child process (the driver reads the setting once, when it starts):
// the user's value or none, then the program's limit, then a context; the
// exit code is the number of raster threads the driver started.
int raster_threads_started(const char* user_value) {
  const pid_t child = fork();
  if (child == 0) {
    if (user_value) {
      setenv("LP_NUM_THREADS", user_value, 1);
    } else {
      unsetenv("LP_NUM_THREADS");
    }
    unsetenv("DISPLAY");
    limit_raster_threads();
    try {
      GlContext context = create_gl_context(GlContextRequest{});
      const int count = llvmpipe_threads();
      _exit(count);
    } catch (...) {
      _exit(255);
    }
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(RasterThreadLimit, TheDriverStartsWhatTheProgramOrTheUserAsked) {
  // The user's own number stands, above the cap as below it.
  const int asked = raster_threads_started("5");
  ASSERT_NE(asked, 255) << "no OpenGL context";
  if (asked == 0) GTEST_SKIP() << "the driver is not the software rasteriser";
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(raster_threads_started("2"), 2);
  // A machine at or below the cap keeps the driver's own count.
  const int unset = raster_threads_started(nullptr);
  if (usable_processors() > raster_thread_cap) {
    EXPECT_EQ(unset, raster_thread_cap);
  } else {
    EXPECT_LE(unset, raster_thread_cap);
  }
}

TEST(RasterThreadLimit, LeavesTheUsersSettingInPlace) {
  setenv("LP_NUM_THREADS", "7", 1);
  limit_raster_threads();
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "7");
  unsetenv("LP_NUM_THREADS");
  limit_raster_threads();
  const char* set = std::getenv("LP_NUM_THREADS");
  if (usable_processors() > raster_thread_cap) {
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(std::string(set), std::to_string(raster_thread_cap));
  } else {
    EXPECT_EQ(set, nullptr);
  }
  unsetenv("LP_NUM_THREADS");
}

}  // namespace
}  // namespace tidemere
