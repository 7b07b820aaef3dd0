// Starts the real program in the background, for tests that act on it while
// it runs (play sounds to it, send it keys, watch its memory); the child is
// set up like run_program's and dies with the test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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

}  // namespace tidemere::testing_support
