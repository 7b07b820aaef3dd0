// The real executable, run headless the way scripts run it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"
#include "tests/platform/xvfb_server.h"

// Last: Xlib's macros (None, Status, ...) would clash with the headers above.
#include <X11/Xlib.h>

namespace tidemere {
namespace {

using testing_support::finish_program;
using testing_support::ProgramResult;
using testing_support::start_program;
using testing_support::read_text;
using testing_support::run_program;
using testing_support::TestFolder;
using testing_support::write_text;

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(testing_support::program_path())) << "build the tidemere executable first";
  }
  TestFolder folder;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string first_field(const std::string& line) { return line.substr(0, line.find(',')); }

struct RecordCase {
  const char* fps;
  const char* last_seconds;  // the simulation clock of the tenth frame
};

class RecordRun : public Program, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordRun, TicksOnlyAfterTheFirstFrame) {
  const ProgramResult result = run_program(
      folder, {"--record", "10", "--width", "320", "--height", "180", "--fps", GetParam().fps, "--trace", "t.csv"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.size(), 10u * 320 * 180 * 4);
  const std::vector<std::string> trace = lines_of(read_text(folder.file("t.csv")));
  ASSERT_EQ(trace.size(), 1u + 10 * 10);
  EXPECT_EQ(first_field(trace[1]), "0");
  EXPECT_EQ(first_field(trace.back()), GetParam().last_seconds);
}

// 9 frames after the first advance 2 ticks each at 30 fps (18 ticks), 1 at 60.
INSTANTIATE_TEST_SUITE_P(Table, RecordRun, ::testing::Values(RecordCase{"30", "0.3"}, RecordCase{"60", "0.15"}));

TEST_F(Program, RecordStreamsExactlyTheFrames) {
  const ProgramResult result = run_program(folder, {"--record", "5", "--width", "320", "--height", "180"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.size(), 5u * 320 * 180 * 4);
  // The world moves between presented frames, so the first and the last
  // frame of the stream differ, and the top row is water, bluer than red
  // in the B, G, R, A order of the stream.
  const size_t frame = 320u * 180 * 4;
  EXPECT_NE(result.out.substr(0, frame), result.out.substr(4 * frame, frame));
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(result.out[i]); };
  EXPECT_GT(byte(0), byte(2));
}

struct CaptureCase {
  const char* time;
  const char* seconds;  // the simulation clock of the one frame
};

class CaptureRun : public Program, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureRun, WarmsUpThenWritesOneFrame) {
  const ProgramResult result = run_program(
      folder, {"--capture", "a.png", "--time", GetParam().time, "--width", "320", "--height", "180", "--trace", "t.csv"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string png = read_text(folder.file("a.png"));
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x01\x40\0\0\0\xb4", 8));  // 320 x 180
  const std::vector<std::string> trace = lines_of(read_text(folder.file("t.csv")));
  ASSERT_EQ(trace.size(), 11u);
  for (size_t i = 1; i < trace.size(); ++i) EXPECT_EQ(first_field(trace[i]), GetParam().seconds);
}

// Two seconds are 120 ticks of single-precision sixtieths.
INSTANTIATE_TEST_SUITE_P(Table, CaptureRun,
                         ::testing::Values(CaptureCase{"2", "2"}, CaptureCase{"0", "0"}, CaptureCase{"0.5", "0.5"}));

const std::vector<std::string> report_keys = {
    "gpu", "width", "height", "render_path", "render_width", "render_height", "msaa_samples", "fps_limit",
    "night", "warmup_s", "wall_s", "frames", "fps", "p95_frame_ms", "process_cpu_s", "logical_processors",
    "cpu_machine_pct", "cpu_one_core_pct", "scene", "fish", "gpu_samples", "gpu_p95_ms", "camera_mode",
    "camera_frames", "camera_inferences", "audio_blocks", "left_sweeps_since_launch", "right_sweeps_since_launch",
    "claps_since_launch", "knocks_since_launch"};

TEST_F(Program, BenchmarkWritesTheTenLineReport) {
  const ProgramResult result =
      run_program(folder, {"--benchmark", "2", "--report", "r.json", "--width", "320", "--height", "180"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string text = read_text(folder.file("r.json"));
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.front(), "{");
  EXPECT_EQ(lines.back(), "}");
  EXPECT_EQ(text.back(), '\n');
  const nlohmann::ordered_json report = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& item : report.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, report_keys);
  EXPECT_EQ(report["warmup_s"], 4);
  EXPECT_EQ(report["width"], 320);
  EXPECT_EQ(report["scene"], 1);
  EXPECT_EQ(report["fish"], 10);
  EXPECT_EQ(report["camera_mode"], "motion");
  EXPECT_EQ(report["camera_frames"], 0);
  EXPECT_EQ(report["audio_blocks"], 0);
  EXPECT_GE(report["wall_s"].get<double>(), 2.0);
  EXPECT_GT(report["frames"].get<int>(), 0);
  EXPECT_TRUE(report["gpu_p95_ms"].is_null() || report["gpu_p95_ms"].is_number());
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;       // written to standard error (and the report file)
  bool report;               // the run names r.txt as its report
  const char* start_failed;  // the message box's text, or nullptr in scripted runs
};

class FailingRun : public Program, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingRun, EndsInTheOneHandler) {
  const FailureCase& c = GetParam();
  const ProgramResult result = run_program(folder, c.args);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  if (c.report) {
    EXPECT_EQ(read_text(folder.file("r.txt")), c.message);
  }
  if (c.start_failed) {
    EXPECT_NE(result.err.find(c.start_failed), std::string::npos) << result.err;
  } else {
    EXPECT_EQ(result.err.find("aquarium"), std::string::npos) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailingRun,
    ::testing::Values(
        FailureCase{"CaptureIntoMissingFolder", {"--capture", "no/such/a.png", "--report", "r.txt"}, "save screenshot", true, nullptr},
        FailureCase{"LightAfterReport", {"--report", "r.txt", "--record", "1", "--light-at", "9000"},
                    "Invalid light replay time", true, nullptr},
        FailureCase{"BenchmarkWithoutReport", {"--benchmark", "1"}, "--benchmark requires --report", false, nullptr},
        FailureCase{"ConversionText", {"--record", "2", "--width", "wide"}, "stoi", false, nullptr},
        FailureCase{"TraceFolderMissing", {"--record", "1", "--trace", "no/t.csv", "--report", "r.txt"},
                    "open motion trace", true, nullptr},
        FailureCase{"TraceOnFullDisk", {"--record", "2", "--trace", "/dev/full", "--report", "r.txt"},
                    "write motion trace", true, nullptr},
        FailureCase{"InteractiveInGerman", {"--language", "de", "/x"}, "Unknown screensaver mode", false,
                    "Das Aquarium konnte nicht gestartet werden."},
        FailureCase{"InteractiveInSystemLanguage", {"--guide", "--fish"}, "missing option value", false,
                    "Could not start the aquarium."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(Program, LongOptionRunsLeaveTheSettingsAlone) {
  const std::string settings = folder.file("local/Tidemere/aquarium.ini");
  // No file: none is created.
  ASSERT_EQ(run_program(folder, {"--record", "1", "--width", "320", "--height", "180", "--fish", "4"}).exit_code, 0);
  EXPECT_FALSE(std::filesystem::exists(folder.file("local")));
  // A file: it is not read (the report shows the default population) and not written.
  std::filesystem::create_directories(folder.file("local/Tidemere"));
  write_text(settings, "[aquarium]\ncount=28\nnight=1\n");
  ASSERT_EQ(run_program(folder, {"--benchmark", "1", "--report", "r.json", "--width", "320", "--height", "180"}).exit_code, 0);
  const nlohmann::json report = nlohmann::json::parse(read_text(folder.file("r.json")));
  EXPECT_EQ(report["fish"], 10);
  EXPECT_EQ(report["night"], false);
  EXPECT_EQ(read_text(settings), "[aquarium]\ncount=28\nnight=1\n");
}

TEST_F(Program, ScreenSaverBenchmarkMeasuresTheSavedSettings) {
  tidemere::testing::XvfbServer xvfb("1280x720x24");
  ASSERT_TRUE(xvfb.running());
  const std::string settings = folder.file("local/Tidemere/aquarium.ini");
  std::filesystem::create_directories(folder.file("local/Tidemere"));
  write_text(settings, "[aquarium]\ncount=28\nnight=1\nscene=9\n");
  const ProgramResult result = run_program(folder, {"/s", "--benchmark", "1", "--report", "r.json"}, true);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const nlohmann::json report = nlohmann::json::parse(read_text(folder.file("r.json")));
  EXPECT_EQ(report["width"], 1280);  // the whole primary screen
  EXPECT_EQ(report["height"], 720);
  EXPECT_EQ(report["fish"], 28);
  EXPECT_EQ(report["night"], true);
  EXPECT_EQ(report["scene"], 10);  // the stored habitat's scene, counted from 1
  EXPECT_EQ(read_text(settings), "[aquarium]\ncount=28\nnight=1\nscene=9\n");  // read, never written
}

// A bare X server resets whenever its last client leaves and drops the
// connections that arrive meanwhile; start-up makes and closes several query
// connections before the main window's own, so every run must still open its
// window. Without a held connection about one run in six failed here.
TEST_F(Program, WindowOpensOnAServerThatResets) {
  tidemere::testing::XvfbServer server("1280x720x24", /*resets=*/true);
  ASSERT_TRUE(server.running());
  for (int run = 0; run < 24; ++run) {
    const ProgramResult result =
        run_program(folder, {"--capture", "still.png", "--width", "320", "--height", "180"}, /*keep_display=*/true);
    ASSERT_EQ(result.exit_code, 0) << "run " << run << ": " << result.err;
  }
}

void pause_briefly(long ms) {
  const timespec span{ms / 1000, (ms % 1000) * 1000000};
  nanosleep(&span, nullptr);
}

// The first viewable top-level window of the server, polled for until the
// program has opened it (0 when it never does).
Window wait_for_window(Display* display) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
          found = children[i];
        }
      }
      if (children) XFree(children);
    }
    if (found) return found;
    pause_briefly(50);
  }
  return 0;
}

// Whether the process has ended, polled for a bounded while so a program
// that never reacts fails the test instead of hanging it.
bool exits_soon(pid_t pid) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return true;
    pause_briefly(50);
  }
  return false;
}

// A clean run says nothing on standard error and exits with 0. In the
// sanitizer build that includes the leak check at exit, across the graphics
// driver the display loads and unloads.
TEST_F(Program, ACleanRunEndsWithoutAReport) {
  const ProgramResult result = run_program(folder, {"--capture", "still.png", "--width", "320", "--height", "180"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
}

// Binary frames must not land on a terminal: the run is refused at once,
// with one line on standard error.
TEST_F(Program, RecordRefusesATerminalAsItsOutput) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const int screen = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(screen, 0);
  const pid_t program = start_program(folder, {"--record", "3", "--width", "320", "--height", "180"}, false, screen);
  close(screen);
  // What reaches the terminal is read as it comes, so a program that writes
  // frames there is not held up by a full terminal.
  fcntl(terminal, F_SETFL, O_NONBLOCK);
  size_t shown = 0;
  bool ended = false;
  for (int attempt = 0; attempt < 600 && !ended; ++attempt) {
    char chunk[65536];
    for (ssize_t got; (got = read(terminal, chunk, sizeof chunk)) > 0;) shown += static_cast<size_t>(got);
    siginfo_t info{};
    ended = waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == program;
    if (!ended) pause_briefly(20);
  }
  if (!ended) kill(program, SIGKILL);
  const ProgramResult result = finish_program(folder, program);
  close(terminal);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "--record needs standard output redirected to a file or a pipe\n");
  EXPECT_EQ(shown, 0u);
}

struct CloseSignalCase {
  const char* name;
  int signal;
  bool minimized;  // the loop then sleeps until input arrives
};

class CloseSignal : public Program, public ::testing::WithParamInterface<CloseSignalCase> {};

// A logout's SIGTERM and a terminal's Ctrl+C close the desktop aquarium the
// way its window's close button does: shutdown in order, exit code 0, the
// settings file as a normal exit leaves it.
TEST_P(CloseSignal, EndsTheDesktopProgramLikeAClose) {
  tidemere::testing::XvfbServer xvfb("1280x720x24");
  ASSERT_TRUE(xvfb.running());
  const std::string settings = folder.file("local/Tidemere/aquarium.ini");
  std::filesystem::create_directories(folder.file("local/Tidemere"));
  const std::string stored = "[aquarium]\nhideInteractionGuide=1\ncount=4\n";
  write_text(settings, stored);
  Display* display = XOpenDisplay(xvfb.display().c_str());
  ASSERT_NE(display, nullptr);
  const pid_t program = start_program(folder, {}, /*keep_display=*/true);
  const Window window = wait_for_window(display);
  EXPECT_NE(window, 0u);
  if (GetParam().minimized && window) {
    XUnmapWindow(display, window);
    XSync(display, False);
    pause_briefly(300);  // lets the program see the unmap and go to sleep
  }
  ASSERT_EQ(kill(program, GetParam().signal), 0);
  const bool ended = exits_soon(program);
  if (!ended) kill(program, SIGKILL);
  const ProgramResult result = finish_program(folder, program);
  XCloseDisplay(display);
  ASSERT_TRUE(ended) << "still running after the signal";
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(read_text(settings), stored);
}

INSTANTIATE_TEST_SUITE_P(Table, CloseSignal,
                         ::testing::Values(CloseSignalCase{"Term", SIGTERM, false}, CloseSignalCase{"Interrupt", SIGINT, false},
                                           CloseSignalCase{"TermWhileMinimized", SIGTERM, true}),
                         [](const ::testing::TestParamInfo<CloseSignalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tidemere
