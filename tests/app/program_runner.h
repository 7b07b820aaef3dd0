// Runs the real program as a script would: no X server (DISPLAY unset, unless
// the test brings its own), the settings folders pointed into the test's
// folder, standard output and standard error captured into files there.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/test_folder.h"

namespace tidemere::testing_support {

struct ProgramResult {
  int exit_code = -1;  // -1: did not exit normally
  std::string out;     // standard output
  std::string err;     // standard error
};

inline std::filesystem::path program_path() { return std::filesystem::path(TIDEMERE_BIN_DIR) / "tidemere"; }

// Starts an executable (the program, an installed copy, a probe) and
// returns its process id (see run_program). A stdout_fd of 0 or more becomes
// its standard output instead of the file.
inline pid_t start_program_at(const std::filesystem::path& executable, const TestFolder& folder,
                              const std::vector<std::string>& args, bool keep_display = false, int stdout_fd = -1) {
  const std::string out_path = folder.file("stdout.bin");
  const std::string err_path = folder.file("stderr.txt");
  const std::string program = executable.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that died
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    if (!keep_display) unsetenv("DISPLAY");
    setenv("LOCALAPPDATA", folder.file("local").c_str(), 1);
    setenv("XDG_DATA_HOME", folder.file("xdg").c_str(), 1);
    setenv("HOME", folder.file("home").c_str(), 1);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(stdout_fd >= 0 ? stdout_fd : out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

inline pid_t start_program(const TestFolder& folder, const std::vector<std::string>& args, bool keep_display = false,
                           int stdout_fd = -1) {
  return start_program_at(program_path(), folder, args, keep_display, stdout_fd);
}

// Waits for a program start_program started. exit_code stays -1 when it was
// ended by a signal.
inline ProgramResult finish_program(const TestFolder& folder, pid_t child) {
  ProgramResult result;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.out = read_text(folder.file("stdout.bin"));
  result.err = read_text(folder.file("stderr.txt"));
  return result;
}

inline ProgramResult run_program_at(const std::filesystem::path& executable, const TestFolder& folder,
                                    const std::vector<std::string>& args, bool keep_display = false) {
  return finish_program(folder, start_program_at(executable, folder, args, keep_display));
}

inline ProgramResult run_program(const TestFolder& folder, const std::vector<std::string>& args,
                                 bool keep_display = false) {
  return finish_program(folder, start_program(folder, args, keep_display));
}

}  // namespace tidemere::testing_support
