// Test helper: a private PulseAudio server for the lifetime of the object,
// in its own runtime folder, whose default source is the monitor of a null
// sink named "room": whatever play() sends to the room is what a program
// recording from the default source hears, at the pace of real time, and
// silence in between. PULSE_SERVER points the test process and its children
// at it. Runs as root too (the daemon only warns about that).
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace tidemere::testing_support {

class PulseServer {
 public:
  explicit PulseServer(const std::filesystem::path& folder) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    socket_ = (folder_ / "native").string();
    const std::string script = (folder_ / "server.pa").string();
    {
      std::ofstream out(script);
      out << "load-module module-null-sink sink_name=room rate=48000 channels=2\n"
          << "set-default-source room.monitor\n"
          << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket_ << "\n";
    }
    const std::string home = folder_.string();
    const std::string log = (folder_ / "server.log").string();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
      setenv("PULSE_RUNTIME_PATH", home.c_str(), 1);
      setenv("PULSE_STATE_PATH", home.c_str(), 1);
      if (FILE* f = std::freopen(log.c_str(), "w", stderr)) (void)f;
      execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "--realtime=no", "--high-priority=no", "--log-target=stderr", "-F", script.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return;
    // Ready once the socket (loaded last) accepts connections.
    for (int i = 0; i < 200 && !ready_; ++i) {
      ready_ = accepts();
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (ready_) setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
  }

  ~PulseServer() {
    unsetenv("PULSE_SERVER");
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool ready() const { return ready_; }
  const std::string& socket() const { return socket_; }
  // A pactl command against this server ("suspend-sink room 1", ...).
  bool control(const std::string& command) const {
    const int status = std::system(("pactl --server=unix:" + socket_ + " " + command).c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::string log() const {
    std::ifstream in(folder_ / "server.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Starts playing a WAV file into the room in real time.
  pid_t start_playing(const std::string& wav) const {
    const std::string server = "--server=unix:" + socket_;
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      execlp("paplay", "paplay", server.c_str(), "--device=room", wav.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  // Waits until it has played; true when it played all of it.
  static bool finish_playing(pid_t pid) {
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // The number of streams recording from the server.
  int recording_streams() const {
    FILE* pipe = popen(("pactl --server=unix:" + socket_ + " list short source-outputs 2>/dev/null").c_str(), "r");
    if (!pipe) return -1;
    int lines = 0;
    for (int c; (c = std::fgetc(pipe)) != EOF;) lines += c == '\n';
    pclose(pipe);
    return lines;
  }

  // Waits until someone records (for up to `seconds`).
  bool wait_for_recording(double seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (recording_streams() > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  bool accepts() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
  }

  std::filesystem::path folder_;
  std::string socket_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace tidemere::testing_support
