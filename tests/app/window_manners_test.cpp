// The desktop window as other X clients see it: its properties read with
// xprop, and its frame placed by a real window manager.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"
#include "tests/platform/xvfb_server.h"

namespace tidemere {
namespace {

using testing_support::ProgramResult;
using testing_support::run_program;
using testing_support::TestFolder;

constexpr int poll_tries = 300;  // up to 15 s for a window to appear or settle
// In microseconds, as usleep takes it: 50 ms a step.
constexpr useconds_t poll_step = 50'000;

// A child process on the test's X server, ended with the test.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const TestFolder& folder) {
    std::vector<char*> args;
    // These pointers borrow the strings in argv, which outlive the exec call. The cast is needed
    // because execvp takes non-const pointers, and the null added below marks the end of the list.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The object's address makes the name unique among live children, so a window manager and the
    // program can log to the same folder.
    const std::string log = folder.file(std::to_string(reinterpret_cast<uintptr_t>(this)) + ".log");
    pid_ = fork();
    if (pid_ == 0) {
      // Runs after the fork, so only the child sees these values. They keep files written under
      // the home folder inside the test's own folder.
      setenv("LOCALAPPDATA", folder.file("local").c_str(), 1);
      setenv("HOME", folder.file("home").c_str(), 1);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      // execvp searches PATH, so a bare name such as "openbox" works as well as a full path.
      execvp(args[0], args.data());
      // Reached only if the program could not be started. _exit skips the exit handlers and
      // buffered output that the child copied from the test process.
      _exit(127);
    }
  }
  ~Child() {
    // After a failed fork pid_ is -1, and kill(-1, ...) would signal every process this user may
    // signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waits until the process is really gone. The tests declare the folder before the child, so
      // the folder is removed only after this.
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Captures standard output only, and returns empty text if the command cannot be started. xprop()
// adds 2>&1 so that its error messages show up in failed checks.
std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::string xprop(Window window, const std::string& properties) {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", window);
  // The UTF-8 locale makes xprop print titles as readable text instead of escaped bytes, which the
  // searches below depend on.
  return command_output("LC_ALL=C.UTF-8 xprop -id " + std::string(id) + " " + properties + " 2>&1");
}

// The top-level window of a client, by the process id it announces.
Window find_client(Display* display, Window under, unsigned long pid) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  for (unsigned int i = 0; i < count && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
      // Xlib delivers 32-bit property items as C longs, which are wider than 32 bits on 64-bit
      // systems, so the value must be read as an unsigned long.
      if (n == 1 && *reinterpret_cast<unsigned long*>(data) == pid) found = children[i];
      XFree(data);
    }
    if (!found) found = find_client(display, children[i], pid);  // below a window manager's frame
  }
  // Each level of the recursion owns the list that its own XQueryTree call allocated.
  if (children) XFree(children);
  return found;
}

Window wait_for_client(Display* display, pid_t pid) {
  for (int i = 0; i < poll_tries; ++i) {
    // No window has the id 0, so zero can mean "not found yet" here and "timed out" for the
    // caller.
    if (Window w = find_client(display, DefaultRootWindow(display), static_cast<unsigned long>(pid))) return w;
    usleep(poll_step);
  }
  return 0;
}

std::vector<long> cardinals(Display* display, Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  // Stays empty if the property is missing, which callers take as "not there yet". They check the
  // size before they index.
  std::vector<long> out;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, XA_CARDINAL, &type,
                         &format, &n, &after, &data) == Success &&
      data) {
    out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
    XFree(data);
  }
  return out;
}

TEST(WindowManners, HelpAndVersionOnStandardOutput) {
  TestFolder folder;
  const ProgramResult help = run_program(folder, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, usage_text());
  EXPECT_EQ(help.err, "");
  const ProgramResult version = run_program(folder, {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, version_text());
  // The rest of the command line keeps its rules.
  const ProgramResult wrong = run_program(folder, {"--help", "--no-such-option"});
  // A bad option wins over --help: the program fails and prints no help text on standard output.
  EXPECT_EQ(wrong.exit_code, 1);
  EXPECT_EQ(wrong.out, "");
}

TEST(WindowManners, PropertiesOtherClientsRead) {
  testing::XvfbServer server("1280x800x24");
  ASSERT_TRUE(server.running());
  // A null name means the display given by the DISPLAY variable, so the server must already be
  // running.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  struct Case {
    const char* language;
    const char* name_type;  // the legacy WM_NAME's encoding
  };
  // The English title fits Latin-1, middle dot included, so the plain STRING type can hold it.
  // Japanese needs COMPOUND_TEXT.
  for (const Case& c : {Case{"en", "STRING"}, Case{"ja", "COMPOUND_TEXT"}}) {
    TestFolder folder;
    const std::string program = testing_support::program_path().string();
    Child child({program, "--language", c.language, "--width", "480", "--height", "270"}, folder);
    const Window window = wait_for_client(display, child.pid());
    ASSERT_NE(window, 0u) << c.language;
    const std::string icon = xprop(window, "_NET_WM_ICON");
    for (const char* size : {"Icon (16 x 16)", "Icon (32 x 32)", "Icon (128 x 128)"}) {
      EXPECT_NE(icon.find(size), std::string::npos) << size;
    }
    // The window opens as "Tidemere" and takes its full title once the scene
    // is up; the two names are two properties, set one after the other.
    const std::string legacy_tag = std::string("WM_NAME(") + c.name_type + ") = ";
    std::string props;
    for (int i = 0; i < poll_tries; ++i) {
      // The type inside legacy_tag matters: "WM_NAME(" alone would also match within
      // "_NET_WM_NAME(UTF8_STRING)".
      props = xprop(window, "_NET_WM_PID WM_CLIENT_MACHINE WM_CLASS WM_NAME _NET_WM_NAME");
      if (props.find("_NET_WM_NAME(UTF8_STRING) = \"Tidemere \u00B7") != std::string::npos &&
          props.find(legacy_tag + "\"Tidemere \u00B7") != std::string::npos)
        break;
      usleep(poll_step);
    }
    // The closing newline stops process id 123 from matching 1234.
    EXPECT_NE(props.find("_NET_WM_PID(CARDINAL) = " + std::to_string(child.pid()) + "\n"), std::string::npos) << props;
    char host[256] = {};
    // Leaving out the last byte of the zeroed buffer keeps the name terminated even if it is cut
    // short.
    gethostname(host, sizeof host - 1);
    EXPECT_NE(props.find("WM_CLIENT_MACHINE(STRING) = \"" + std::string(host) + "\""), std::string::npos) << props;
    EXPECT_NE(props.find("WM_CLASS(STRING) = \"tidemere\", \"Tidemere\""), std::string::npos) << props;
    // The legacy name decodes to exactly the UTF-8 title.
    const size_t legacy = props.find(legacy_tag);
    const size_t modern = props.find("_NET_WM_NAME(UTF8_STRING) = ");
    ASSERT_NE(legacy, std::string::npos) << props;
    ASSERT_NE(modern, std::string::npos) << props;
    // Cuts from the end of the tag to the end of its line. With the 18-character STRING tag at 100
    // and the newline at 150, this takes 150 - 100 - 18 = 32 characters from position 118, quotes
    // included.
    const std::string legacy_value = props.substr(legacy + legacy_tag.size(), props.find('\n', legacy) - legacy - legacy_tag.size());
    const size_t modern_start = modern + std::string("_NET_WM_NAME(UTF8_STRING) = ").size();
    const std::string modern_value = props.substr(modern_start, props.find('\n', modern) - modern_start);
    EXPECT_EQ(legacy_value, modern_value);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(modern_value.rfind("\"Tidemere \u00B7 ", 0), 0u) << modern_value;
  }
  XCloseDisplay(display);
}

// Under a decorating window manager the outer frame, title bar included,
// is what is centred in the work area.
TEST(WindowManners, OuterFrameCentredInTheWorkArea) {
  testing::XvfbServer server("1280x800x24");
  ASSERT_TRUE(server.running());
  TestFolder folder;
  Child window_manager({"openbox", "--sm-disable"}, folder);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window root = DefaultRootWindow(display);
  std::vector<long> work;
  // The window manager publishes the work area, so its arrival shows that the manager is running.
  // The first four numbers are x, y, width and height of the first desktop.
  for (int i = 0; i < poll_tries && work.size() < 4; ++i) {
    work = cardinals(display, root, "_NET_WORKAREA");
    if (work.size() < 4) usleep(poll_step);
  }
  ASSERT_GE(work.size(), 4u) << "the window manager did not start";

  const std::string program = testing_support::program_path().string();
  Child child({program, "--width", "640", "--height", "360"}, folder);
  const Window window = wait_for_client(display, child.pid());
  ASSERT_NE(window, 0u);
  long left = 0, top = 0, width = 0, height = 0;
  std::vector<long> extents;
  bool centred = false;
  // The frame can be added and moved after the window appears, so position and extents are read
  // afresh on each try until they agree.
  for (int i = 0; i < poll_tries && !centred; ++i) {
    extents = cardinals(display, window, "_NET_FRAME_EXTENTS");
    XWindowAttributes a{};
    Window child_window = 0;
    int x = 0, y = 0;
    if (extents.size() == 4 && XGetWindowAttributes(display, window, &a) &&
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child_window)) {
      // The extents are ordered left, right, top, bottom. Subtracting left and top from the client
      // area's root position gives the outer corner, and adding both sides to the client size
      // gives the outer size.
      left = x - extents[0];
      top = y - extents[2];
      width = a.width + extents[0] + extents[1];
      height = a.height + extents[2] + extents[3];
      // One pixel of slack covers halves lost in rounding. With a work area of 1280x800 at 0,0 and
      // extents of 1, 1, 20 and 5, the frame is 642x385 and belongs at 319,207, the exact top
      // being 207.5.
      centred = std::abs(left - (work[0] + (work[2] - width) / 2)) <= 1 &&
                std::abs(top - (work[1] + (work[3] - height) / 2)) <= 1;
    }
    if (!centred) usleep(poll_step);
  }
  // Must stop the test on failure, since the next check reads extents[2].
  ASSERT_EQ(extents.size(), 4u);
  EXPECT_GT(extents[2], 0) << "a title bar";
  EXPECT_TRUE(centred) << "frame " << left << "," << top << " " << width << "x" << height << " in work area "
                       << work[0] << "," << work[1] << " " << work[2] << "x" << work[3];
  XCloseDisplay(display);
}

}  // namespace
}  // namespace tidemere
