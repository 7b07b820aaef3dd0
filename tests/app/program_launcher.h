// Starts the real program in the background, for tests that act on it while
// it runs (play sounds to it, send it keys, watch its memory); the child is
// set up like run_program's.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"

namespace tidemere::testing_support {

inline pid_t start_program(const TestFolder& folder, const std::vector<std::string>& args, bool keep_display = false) {
  const std::string out_path = folder.file("stdout.bin");
  const std::string err_path = folder.file("stderr.txt");
  const std::string program = program_path().string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  const std::string local = folder.file("local"), xdg = folder.file("xdg"), home = folder.file("home");
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    if (!keep_display) unsetenv("DISPLAY");
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    setenv("LOCALAPPDATA", local.c_str(), 1);
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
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
