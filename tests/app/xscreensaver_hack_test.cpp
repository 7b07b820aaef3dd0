// The installed program as the hack of a real XScreenSaver: chosen through
// the user's preferences file the way "Set as screen saver" writes it,
// started by the daemon on activation into its window, ended on deactivation.
// XScreenSaver launches no hacks as root, so under root the daemon runs as
// the unprivileged user "nobody".
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/png_writer.h"
#include "platform/linux/xscreensaver_setup.h"
#include "tests/app/test_folder.h"
#include "tests/platform/xvfb_server.h"

namespace tidemere {
namespace {

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TestFolder;

// Installs the built program into a temporary prefix, lets a real xscreensaver daemon run it on a
// virtual X server, and checks both its start and its end. The forked child becomes the daemon,
// while the parent drives it with xscreensaver-command and judges by what it can observe: the
// /proc process list, the colour of the root window and the daemon's log. State changes arrive
// asynchronously, so each wait is a bounded polling loop. The order matters: preferences are
// written before the daemon starts, and activation waits until the daemon answers.
constexpr uid_t nobody = 65534;
constexpr int poll_tries = 600;  // up to 30 s: the daemon fades out before it starts a hack
// In microseconds: 600 sleeps of 50,000 make the 30 s, and the work done between sleeps comes on
// top.
constexpr useconds_t poll_step = 50'000;

// Keeps spaces in a path intact for the shell; a path that itself contains a single quote would
// end the quoting early.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool command_ok(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Processes running the given executable.
int running_copies(const fs::path& executable) {
  int count = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit entries of /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ignored;
    // The link can't be read when a process has just ended or belongs to another user out of
    // reach; such entries are skipped rather than failing the scan.
    const fs::path exe = fs::read_symlink(entry.path() / "exe", ignored);
    if (!ignored && fs::equivalent(exe, executable, ignored)) ++count;
  }
  return count;
}

// The mean colour of the upper half of the screen, as 0xRRGGBB.
uint32_t upper_screen_colour(Display* display, const std::string& png) {
  const int width = DisplayWidth(display, 0);
  const int height = DisplayHeight(display, 0) / 2;
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // Zero reads as black, so a polling caller simply tries again.
  if (!image) return 0;
  uint64_t r = 0, g = 0, b = 0;
  std::vector<uint8_t> rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The shifts assume eight bits per channel with red highest, which fits the 24-bit screen
      // the test asks for.
      const unsigned long p = XGetPixel(image, x, y);
      r += (p >> 16) & 0xFF;
      g += (p >> 8) & 0xFF;
      b += p & 0xFF;
      if (!png.empty()) rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255});
    }
  }
  XDestroyImage(image);
  if (!png.empty()) write_png(png, width, height, rgba.data());
  const uint64_t n = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  return static_cast<uint32_t>((r / n) << 16 | (g / n) << 8 | (b / n));
}

TEST(XScreenSaverHack, RealXScreenSaverRunsAndEndsTheHack) {
  ASSERT_TRUE(fs::exists("/usr/bin/xscreensaver")) << "scripts/setup.sh installs xscreensaver";
  testing::XvfbServer server("1024x768x24");
  ASSERT_TRUE(server.running());
  TestFolder folder;
  // Leaves mode 0755: "nobody" can still enter and read the folder, but only its owner can write
  // there.
  fs::permissions(folder.path(), fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
  const fs::path prefix = folder.path() / "prefix";
  ASSERT_TRUE(command_ok("cmake --install " + quoted(TIDEMERE_BINARY_DIR) + " --prefix " + quoted(prefix)));
  const fs::path program = prefix / "bin/tidemere";

  // The user's choice, written the way the settings panel's button does it.
  const fs::path home = folder.path() / "home";
  fs::create_directories(home);
  XScreenSaverSetup setup;
  setup.prefs_file = home / ".xscreensaver";
  setup.app_defaults = "/etc/X11/app-defaults/XScreenSaver";
  setup.hack_folders = {prefix / "libexec/xscreensaver"};
  ASSERT_TRUE(install_xscreensaver_hack(program, setup));
  ASSERT_NE(read_text(setup.prefs_file.string()).find("\ttidemere -root\t"), std::string::npos);
  const bool as_root = geteuid() == 0;
  if (as_root) {
    // The preferences were just written by root; the daemon's user must own its home.
    ASSERT_TRUE(command_ok("chown -R 65534:65534 " + quoted(home)));
  }

  const std::string log = folder.file("xscreensaver.log");
  const std::string path = (prefix / "libexec/xscreensaver").string() + ":/usr/bin:/bin";
  const pid_t daemon = fork();
  if (daemon == 0) {
    // Opened before the privileges are dropped, since "nobody" can't create files in root's
    // folder.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    // Groups go first and the user id last: after setuid the process may no longer change its
    // groups.
    if (as_root && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(126);
    setenv("HOME", home.c_str(), 1);
    // The preferences name the hack without a folder, so the installed copy's folder leads the
    // search path.
    setenv("PATH", path.c_str(), 1);
    execl("/usr/bin/xscreensaver", "xscreensaver", "-no-splash", "-verbose", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(daemon, 0);
  // Ends and reaps the daemon even when an ASSERT returns early. Being declared after the server
  // and folder, it is destroyed before them.
  struct EndDaemon {
    pid_t pid;
    ~EndDaemon() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } end_daemon{daemon};

  bool ready = false;
  for (int i = 0; i < poll_tries && !ready; ++i) {
    ready = command_ok("xscreensaver-command -version");
    if (!ready) usleep(poll_step);
  }
  ASSERT_TRUE(ready) << read_text(log);
  EXPECT_EQ(running_copies(program), 0);

  ASSERT_TRUE(command_ok("xscreensaver-command -activate"));
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // The reef: the daemon's black window turns water blue once the hack draws.
  uint32_t colour = 0;
  bool drawing = false;
  for (int i = 0; i < poll_tries && !drawing; ++i) {
    colour = upper_screen_colour(display, "");
    const int r = static_cast<int>(colour >> 16), b = static_cast<int>(colour & 0xFF);
    // Blue must be bright and clearly above red: 0x1E5A78 passes (120 > 90 and 120 > 30 + 40),
    // while black and an even grey such as 0x787878 fail.
    drawing = running_copies(program) == 1 && b > 90 && b > r + 40;
    if (!drawing) usleep(poll_step);
  }
  // Taken after a timeout too, so a failed run leaves a picture to look at.
  upper_screen_colour(display, std::string(TIDEMERE_BINARY_DIR) + "/xscreensaver_hack.png");
  EXPECT_TRUE(drawing) << std::hex << "upper screen 0x" << colour << "\n" << read_text(log);
  EXPECT_NE(read_text(log).find("forked \"tidemere --root\""), std::string::npos) << read_text(log);

  ASSERT_TRUE(command_ok("xscreensaver-command -deactivate"));
  bool ended = false;
  for (int i = 0; i < poll_tries && !ended; ++i) {
    ended = running_copies(program) == 0;
    if (!ended) usleep(poll_step);
  }
  EXPECT_TRUE(ended) << read_text(log);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace tidemere
