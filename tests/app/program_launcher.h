// Starts the real program in the background, for tests that act on it while
// it runs (play sounds to it, send it keys, watch its memory); the child is
// set up like run_program's and dies with the test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"

namespace tidemere::testing_support {

// Started in the background with the leak checker off: these programs run
// sound servers' and device libraries' code whose own caches would pass for
// leaks; what they test is what the program does while it runs.
inline pid_t start_background_program(const TestFolder& folder, const std::vector<std::string>& args,
                                      bool keep_display = false) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string saved = asan ? asan : "";
  setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  const pid_t child = start_program(folder, args, keep_display);
  setenv("ASAN_OPTIONS", saved.c_str(), 1);
  return child;
}

// The exit code of a started program, -1 when it did not exit normally.
inline int finish_program(pid_t child) {
  int status = 0;
  if (child <= 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Resident memory of a running process in kilobytes; -1 when unknown.
inline long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// How many open files (what "fd") or threads (what "task") a running
// process has, once the count has held for a tenth of a second (at most two
// seconds of waiting); -1 when unknown.
inline long settled_count(pid_t pid, const char* what) {
  const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/" + what;
  auto count = [&] {
    std::error_code error;
    long n = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++n;
    return error ? -1L : n;
  };
  long last = count();
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long now = count();
    if (now == last) return now;
    last = now;
  }
  return last;
}

}  // namespace tidemere::testing_support
