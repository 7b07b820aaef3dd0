// Test helper: a private Xvfb server for tests that open real windows. It
// picks a free display number itself (-displayfd) and points DISPLAY at it
// for the lifetime of the object.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tidemere::testing {

class XvfbServer {
 public:
  // resets: the server resets itself whenever its last client leaves, as a
  // bare X server does (no window manager or other client holding it).
  explicit XvfbServer(const char* screen = "1920x1080x24", bool resets = false) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // Everything the child needs is prepared before fork: only async-signal-safe
    // calls may follow it in a process that may already run threads.
    const std::string fd = std::to_string(fds[1]);
    const char* reset_flag = resets ? nullptr : "-noreset";
    pid_ = fork();
    if (pid_ == 0) {
      // The server must not outlive a test that crashes, nor hold its pipes.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", reset_flag,
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      pid_ = 0;
      close(fds[0]);
      return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) return;
    const char* old = std::getenv("DISPLAY");
    had_display_ = old != nullptr;
    if (old) old_display_ = old;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
  }

  ~XvfbServer() {
    if (had_display_) {
      setenv("DISPLAY", old_display_.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
  std::string old_display_;
  bool had_display_ = false;
};

// Clears DISPLAY for the lifetime of the object, as in a run with no X server.
class NoDisplay {
 public:
  NoDisplay() {
    const char* old = std::getenv("DISPLAY");
    had_ = old != nullptr;
    if (old) old_ = old;
    unsetenv("DISPLAY");
  }
  ~NoDisplay() {
    if (had_) setenv("DISPLAY", old_.c_str(), 1);
  }
  NoDisplay(const NoDisplay&) = delete;
  NoDisplay& operator=(const NoDisplay&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};

}  // namespace tidemere::testing
