// The in-scene interface as a user meets it: the real program in a private
// X server, driven by xdotool. Each test waits for what the user would see
// (a window title, the panel's colour on screen, a written settings file)
// with a generous deadline, so a slow machine makes a test slower, never
// wrong.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ui_strings.h"
#include "overlay/scene_bar.h"
#include "overlay/settings_panel.h"
#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"
#include "tests/platform/xvfb_server.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tidemere {
namespace {

using testing_support::TestFolder;
using Clock = std::chrono::steady_clock;

constexpr uint32_t panel_colour = 0xF9FCFD;
constexpr double deadline_seconds = 20;

std::string english(int key) { return ui_string(ui_language::en, key); }

std::string run_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

void pause_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Polls `ready` until it holds or the deadline passes.
bool eventually(const std::function<bool()>& ready, double limit = deadline_seconds) {
  const Clock::time_point start = Clock::now();
  while (seconds_since(start) < limit) {
    if (ready()) return true;
    pause_for(0.05);
  }
  return ready();
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One run of the program in the test's X server.
class Session {
 public:
  Session(const TestFolder& folder, const std::vector<std::string>& args) : folder_(folder) {
    const std::string program = testing_support::program_path().string();
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    const std::string local = folder.file("local");
    const std::string home = folder.file("home");
    const std::string err = folder.file("stderr.txt");
    // As in run_program: Mesa's driver statics are no leaks of ours.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (chdir(folder.path().c_str()) != 0) _exit(126);
      setenv("LOCALAPPDATA", local.c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      setenv("LANGUAGE", "en", 1);
      setenv("LANG", "en_US.UTF-8", 1);
      setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
      const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    // A window read while it changes shape is an error to survive, not to die of.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    display_ = XOpenDisplay(nullptr);
    eventually([&] {
      window_ = run_output("xdotool search --onlyvisible --name '^Tidemere' 2>/dev/null | head -n 1");
      return !window_.empty() || !alive();
    });
    if (window_.empty()) return;
    std::istringstream geometry(run_output("xdotool getwindowgeometry --shell " + window_));
    std::string line;
    while (std::getline(geometry, line)) {
      if (line.rfind("WIDTH=", 0) == 0) width_ = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) height_ = std::stoi(line.substr(7));
    }
    EXPECT_TRUE(eventually([&] {
      return std::system(("xdotool windowfocus --sync " + window_ + " >/dev/null 2>&1").c_str()) == 0;
    }));
  }

  ~Session() {
    if (pid_ > 0 && alive()) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  bool ready() const { return !window_.empty() && width_ > 0 && height_ > 0 && display_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }

  bool alive() {
    if (exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return false;
    }
    return true;
  }
  // The exit code once the program ended by itself; -2 while it runs.
  int exit_code_when_done(double limit = deadline_seconds) {
    eventually([&] { return !alive(); }, limit);
    return exited_ ? exit_code_ : -2;
  }

  void xdotool(const std::string& arguments) const {
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  void key(const std::string& keys) const { xdotool("key --delay 60 " + keys); }
  void move_to(int x, int y) const {
    xdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
  }
  void click_at(int x, int y) const {
    move_to(x, y);
    xdotool("click 1");
  }
  std::string title() const { return run_output("xdotool getwindowname " + window_ + " 2>/dev/null"); }
  bool title_has(const std::string& text) const { return title().find(text) != std::string::npos; }
  bool wait_title(const std::string& text) const {
    return eventually([&] { return title_has(text); });
  }

  // The window's pixel at (x, y), 0xRRGGBB, from what the server shows.
  uint32_t pixel(int x, int y) const {
    XImage* image = XGetImage(display_, std::stoul(window_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const uint32_t value = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return value;
  }
  // Mean luminance of a rectangle of the window.
  double luminance(int x, int y, int w, int h) const {
    XImage* image = XGetImage(display_, std::stoul(window_), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    double sum = 0;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const unsigned long p = XGetPixel(image, i, j);
        sum += 0.2126 * ((p >> 16) & 0xff) + 0.7152 * ((p >> 8) & 0xff) + 0.0722 * (p & 0xff);
      }
    XDestroyImage(image);
    return sum / (static_cast<double>(w) * h);
  }

  // Where panel point (x, y) of the page lands in the window.
  std::pair<int, int> panel_point(bool guide, float x, float y) const {
    SettingsPanel panel;
    panel.guide_page = guide;
    place_panel(panel, width_, height_);
    const PanelTransform& t = panel.transform;
    return {static_cast<int>((x * t.sx + t.ox) * width_), static_cast<int>((y * t.sy + t.oy) * height_)};
  }
  void click_panel(bool guide, float x, float y) const {
    const auto [px, py] = panel_point(guide, x, y);
    click_at(px, py);
  }
  bool panel_pixel_is(bool guide, float x, float y, uint32_t colour) const {
    const auto [px, py] = panel_point(guide, x, y);
    const uint32_t p = pixel(px, py);
    for (int shift : {16, 8, 0})
      if (std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((colour >> shift) & 0xff)) > 6) return false;
    return true;
  }
  // The panel's page on screen: its own colour in empty spots of it.
  bool shows_panel(bool guide) const {
    for (const auto& [x, y] : {std::pair{10.0f, 300.0f}, std::pair{565.0f, 200.0f}, std::pair{300.0f, 8.0f}}) {
      const auto [px, py] = panel_point(guide, x, y);
      const uint32_t p = pixel(px, py);
      for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((panel_colour >> shift) & 0xff)) > 6)
          return false;
    }
    return true;
  }

 private:
  const TestFolder& folder_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_code_ = -1;
  std::string window_;
  int width_ = 0;
  int height_ = 0;
  Display* display_ = nullptr;
};

std::string settings_file(const TestFolder& folder) { return folder.file("local/Tidemere/aquarium.ini"); }

void write_settings_file(const TestFolder& folder, const std::string& text) {
  std::filesystem::create_directories(folder.file("local/Tidemere"));
  std::ofstream(settings_file(folder), std::ios::binary) << text;
}

class PanelProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.running()) GTEST_SKIP() << "no Xvfb";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  }
  testing::XvfbServer server_{"1280x720x24"};
  TestFolder folder_;
};

TEST_F(PanelProgram, FirstLaunchShowsTheGuideAndThenEveryKeyActs) {
  Session s(folder_, {});
  ASSERT_TRUE(s.ready());
  ASSERT_TRUE(eventually([&] { return s.shows_panel(true); })) << "the guide is not on screen";
  s.key("Return");  // "View aquarium"
  ASSERT_TRUE(eventually([&] { return !s.shows_panel(true); }));
  const struct {
    const char* keys;
    std::string title;
  } steps[] = {
      {"3", english(ui_key::water_lily_canopy)},
      {"Up", "28 " + english(ui_key::animals)},
      {"Tab", english(ui_key::silver_rapids)},
      {"Left", english(ui_key::water_lily_canopy)},
      {"Down", "10 " + english(ui_key::animals)},
      {"h", english(ui_key::water_lily_canopy)},
      {"k", english(ui_key::golden_kelp_forest)},
      {"1", english(ui_key::tropical_reef)},
      {"c", english(ui_key::natural_colour)},
      {"r", english(ui_key::cycling)},
      {"z", english(ui_key::paused)},
  };
  for (const auto& step : steps) {
    s.key(step.keys);
    EXPECT_TRUE(s.wait_title(step.title)) << step.keys << " gave \"" << s.title() << "\"";
  }
  // N turns the lighting to the other of day and night, and is saved.
  const bool night = s.title_has(english(ui_key::night_light));
  s.key("n");
  EXPECT_TRUE(s.wait_title(english(night ? ui_key::daylight : ui_key::night_light))) << s.title();
  EXPECT_TRUE(eventually([&] {
    return file_text(settings_file(folder_)).find(night ? "night=0" : "night=1") != std::string::npos;
  }));
  s.key("Escape");
  EXPECT_EQ(s.exit_code_when_done(), 0);
}

struct EndingCase {
  const char* name;
  const char* input;  // key, click or move
};

class ScreenSaverPanel : public PanelProgram, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ScreenSaverPanel, EndsOnInputOnceThePanelIsClosed) {
  Session s(folder_, {"/s"});
  ASSERT_TRUE(s.ready());
  pause_for(0.8);  // past the start-up settle time
  s.key("space");
  ASSERT_TRUE(eventually([&] { return s.shows_panel(false); })) << "Space did not show the panel";
  // Keys, clicks and movement belong to the open panel.
  s.key("Tab Down");
  s.click_panel(false, 10, 300);
  s.move_to(20, 20);
  pause_for(0.5);
  ASSERT_TRUE(s.alive()) << "the screen saver ended while its panel was open";
  s.key("Escape");
  ASSERT_TRUE(eventually([&] { return !s.shows_panel(false); }));
  pause_for(0.8);  // the closed panel restarted the settle time
  const std::string input = GetParam().input;
  if (input == "key") s.key("a");
  if (input == "click") s.xdotool("click 1");
  if (input == "move") s.move_to(s.width() / 2 + 40, s.height() / 2 + 40);
  EXPECT_EQ(s.exit_code_when_done(), 0) << input;
}

INSTANTIATE_TEST_SUITE_P(Inputs, ScreenSaverPanel,
                         ::testing::Values(EndingCase{"key", "key"}, EndingCase{"click", "click"},
                                           EndingCase{"move", "move"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelProgram, ChangesFollowLiveCancelRestoresAndSaveWrites) {
  const std::string stored = "[aquarium]\nhideInteractionGuide=1\n";
  write_settings_file(folder_, stored);
  Session s(folder_, {});
  ASSERT_TRUE(s.ready());
  ASSERT_TRUE(s.wait_title(english(ui_key::tropical_reef)));
  const std::string day_title = s.title();
  // "Auto" lighting follows the local hour; the panel picks the other one.
  const bool night = s.title_has(english(ui_key::night_light));
  const std::string other_light = english(night ? ui_key::daylight : ui_key::night_light);

  // By keys: the habitat list, then population and lighting by Tab.
  s.key("space");
  ASSERT_TRUE(eventually([&] { return s.shows_panel(false); }));
  s.key("Return Down Return");
  EXPECT_TRUE(s.wait_title(english(ui_key::amber_leaf_bay))) << s.title();
  s.key("Tab Tab Tab Return");
  EXPECT_TRUE(s.wait_title("28 " + english(ui_key::animals))) << s.title();
  s.key(night ? "Tab Tab Tab Tab Return" : "Tab Tab Tab Return");
  EXPECT_TRUE(s.wait_title(other_light)) << s.title();
  EXPECT_EQ(file_text(settings_file(folder_)), stored);
  s.key("Escape");
  EXPECT_TRUE(eventually([&] { return s.title() == day_title; })) << s.title();
  EXPECT_EQ(file_text(settings_file(folder_)), stored);
  ASSERT_TRUE(eventually([&] { return !s.shows_panel(false); }));

  // By clicks: habitat list item 2, "Few", "Night", then "Save and return".
  s.key("space");
  ASSERT_TRUE(eventually([&] { return s.shows_panel(false); }));
  s.click_panel(false, 369, 150);
  // Items can be hit once the list is drawn: its first item, the selected
  // one, covers the empty end of the hint line.
  ASSERT_TRUE(eventually([&] { return s.panel_pixel_is(false, 540, 190, 0xC9EAF4); }));
  s.click_panel(false, 369, 167 + 37 * 2 + 17);
  EXPECT_TRUE(s.wait_title(english(ui_key::water_lily_canopy))) << s.title();
  s.click_panel(false, 249, 220);
  EXPECT_TRUE(s.wait_title("4 " + english(ui_key::animals))) << s.title();
  s.click_panel(false, night ? 511 : 437, 275);
  EXPECT_TRUE(s.wait_title(other_light)) << s.title();
  EXPECT_EQ(file_text(settings_file(folder_)), stored);
  s.click_panel(false, 476, 531);
  ASSERT_TRUE(eventually([&] { return file_text(settings_file(folder_)) != stored; }));
  const std::string saved = file_text(settings_file(folder_));
  for (const char* line : {"scene=7", "count=4", night ? "lighting=3" : "lighting=2", night ? "night=0" : "night=1",
                           "hideInteractionGuide=1"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
  s.key("Escape");
  EXPECT_EQ(s.exit_code_when_done(), 0);
}

TEST_F(PanelProgram, DontShowAgainLastsAcrossARestart) {
  {
    Session s(folder_, {});
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(eventually([&] { return s.shows_panel(true); }));
    s.click_panel(true, 41, 497);  // the check box
    pause_for(0.3);
    s.click_panel(true, 458, 497);  // "View aquarium"
    ASSERT_TRUE(eventually([&] {
      return file_text(settings_file(folder_)).find("hideInteractionGuide=1") != std::string::npos;
    }));
    s.key("Escape");
    EXPECT_EQ(s.exit_code_when_done(), 0);
  }
  Session s(folder_, {});
  ASSERT_TRUE(s.ready());
  // With no guide in the way the first key already acts.
  s.key("4");
  EXPECT_TRUE(s.wait_title(english(ui_key::silver_rapids))) << s.title();
  EXPECT_FALSE(s.shows_panel(true));
}

TEST_F(PanelProgram, SceneBarAppearsActsAndFadesOut) {
  write_settings_file(folder_, "[aquarium]\nhideInteractionGuide=1\n");
  Session s(folder_, {});
  ASSERT_TRUE(s.ready());
  s.key("z");  // a held aquarium: the picture changes only with the bar
  ASSERT_TRUE(s.wait_title(english(ui_key::paused)));

  // The bar's buttons, as its own layout places them in this window.
  const GlyphTable glyphs = [] {
    GlyphTable g;
    g.fill(GlyphRect{0, 0, 40, 20});
    return g;
  }();
  SceneBar layout;
  bar_pointer_moved(layout, 0.5f, 0.03f, true, 0, false);
  BarContext context;
  context.width = s.width();
  context.height = s.height();
  layout_bar(layout, context, glyphs);
  const auto button = [&](int command) {
    for (const BarHit& hit : layout.hits)
      if (hit.command == command && hit.item < 0)
        return std::pair{static_cast<int>((hit.rect.x + hit.rect.width / 2) * s.width()),
                         static_cast<int>((hit.rect.y + hit.rect.height / 2) * s.height())};
    return std::pair{-1, -1};
  };
  const QuadRect bar = layout.rect;
  const int bx = static_cast<int>(bar.x * s.width()) + 4;
  const int by = static_cast<int>(bar.y * s.height()) + 2;
  const int bw = static_cast<int>(bar.width * s.width()) - 8;
  const int bh = static_cast<int>(bar.height * s.height()) - 4;
  // The held scene under the bar, bright water, darkens where the bar shows.
  const double water = s.luminance(bx, by, bw, bh);
  const auto bar_shown = [&] { return s.luminance(bx, by, bw, bh) < 0.8 * water; };
  const auto bar_gone = [&] { return s.luminance(bx, by, bw, bh) > 0.97 * water; };

  s.move_to(s.width() / 2, s.height() / 2);
  // Taken before the last movement is sent, so the time measured from it
  // is never shorter than the program's own.
  const Clock::time_point last_move = Clock::now();
  s.move_to(s.width() / 2 + 10, s.height() / 2 + 5);
  ASSERT_TRUE(eventually(bar_shown)) << "no bar after the pointer moved";
  ASSERT_TRUE(eventually(bar_gone, 10)) << "the bar never faded";
  EXPECT_GE(seconds_since(last_move), 2.8);

  s.move_to(s.width() / 2, s.height() / 2);
  ASSERT_TRUE(eventually(bar_shown)) << "no bar after the pointer moved again";
  const struct {
    int command;
    std::string title;
  } clicks[] = {{bar_command::more, "28 " + english(ui_key::animals)},
                {bar_command::fewer, "10 " + english(ui_key::animals)},
                {bar_command::next_habitat, english(ui_key::amber_leaf_bay)},
                {bar_command::previous_habitat, english(ui_key::tropical_reef)}};
  for (const auto& c : clicks) {
    const auto [x, y] = button(c.command);
    s.click_at(x, y);
    EXPECT_TRUE(s.wait_title(c.title)) << c.command << " gave \"" << s.title() << "\"";
  }
  const auto [sx, sy] = button(bar_command::settings);
  s.click_at(sx, sy);
  EXPECT_TRUE(eventually([&] { return s.shows_panel(false); })) << "the bar's settings button";
}

}  // namespace
}  // namespace tidemere
