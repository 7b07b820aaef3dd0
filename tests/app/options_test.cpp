/*
 * Runs argument lists through parse_options and checks either the LaunchOptions that come out or
 * the exception that stops them. Stub hooks stand in for the window lookup, the host window and
 * the replay reader, so the expected values depend on no real window or replay file. Three tables
 * drive most of the work: exact error texts, conversion failures, and accepted values with their
 * clamping and precedence. Cases that depend on the finishing step go through parse_and_finish,
 * which calls finish_options on the parsed result; the others stop after parsing. The plain tests
 * at the end cover the prescan for long options, the two-dash hack arguments, help and version,
 * and the match between usage text and parser.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "app/ui_strings.h"
#include "platform/error.h"
#include "tidemere_version.h"

namespace tidemere {
namespace {

// The one id that the stub window check accepts. The tables write the same number as 0x2a00001, as
// decimal 44040193 and as octal 0250000001, so a change here must be carried into all three
// spellings.
constexpr uint64_t known_window = 0x2a00001;

// Supplies fixed answers for what the parser asks of its surroundings; only language_from_code is
// the program's own function, so the language cases test the real lookup.
OptionHooks test_hooks() {
  OptionHooks hooks;
  hooks.window_exists = [](uint64_t id) { return id == known_window; };
  hooks.language_from_code = language_from_code;
  hooks.screen_saver_host_window = [] { return known_window; };
  // The number of events tells the tests which path was read: one for "one.replay", three for any
  // other name.
  hooks.read_replay = [](const std::string& path) {
    return std::vector<InteractionEvent>(path == "one.replay" ? 1 : 3);
  };
  return hooks;
}

// Parsing alone, for tests whose outcome must already be settled before finish_options runs.
LaunchOptions parse(const std::vector<std::string>& args) { return parse_options(args, test_hooks()); }

// Parses, then lets finish_options work on the same object in place. An exception from either step
// reaches the caller, so the error table need not say which of the two raised it.
LaunchOptions parse_and_finish(const std::vector<std::string>& args) {
  LaunchOptions options = parse(args);
  finish_options(options);
  return options;
}

// An argument list and the complete text its error must carry, not just a part of it.
struct ErrorCase {
  std::vector<std::string> args;
  std::string message;
};

class OptionErrors : public testing::TestWithParam<ErrorCase> {};

// FAIL records the failure and returns from the test when nothing is thrown. An exception of
// another type passes the handler by and GoogleTest reports it as a failure, so both the type and
// the text are checked.
TEST_P(OptionErrors, EndStartUpWithTheMessage) {
  try {
    parse_and_finish(GetParam().args);
    FAIL() << "no error";
  } catch (const Error& error) {
    // The expected side is a std::string, so the comparison is by content and not by pointer.
    EXPECT_EQ(error.what(), GetParam().message);
  }
}

// After a single dash or slash the argument counts as a screen-saver mode, so -rooted and -window
// fail as modes and are not taken as near matches of -root and -window-id. Two dashes, a lone dash
// or a bare word fail as options instead. Long names are case-sensitive and take no "=value" form.
// The id 12345 converts well but fails the window check, because only known_window exists. For
// light times the limit is inclusive: 7200.5 is refused here while 7200 is accepted in
// OptionValues.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionErrors,
    testing::Values(
        ErrorCase{{"/x"}, "Unknown screensaver mode"},
        ErrorCase{{"-q"}, "Unknown screensaver mode"},
        ErrorCase{{"--s"}, "unknown option"},
        ErrorCase{{"-"}, "unknown option"},
        ErrorCase{{"bare"}, "unknown option"},
        ErrorCase{{"--FISH", "3"}, "unknown option"},
        ErrorCase{{"--fish=3"}, "unknown option"},
        ErrorCase{{"/p"}, "missing option value"},
        ErrorCase{{"/s", "/p"}, "missing option value"},
        ErrorCase{{"/p", "0"}, "Invalid screensaver preview window"},
        ErrorCase{{"/p", "12345"}, "Invalid screensaver preview window"},
        ErrorCase{{"/p:0x2a00002"}, "Invalid screensaver preview window"},
        ErrorCase{{"-window-id"}, "missing option value"},
        ErrorCase{{"-window-id", "7"}, "Invalid screensaver preview window"},
        ErrorCase{{"-rooted"}, "Unknown screensaver mode"},
        ErrorCase{{"-window"}, "Unknown screensaver mode"},
        ErrorCase{{"--fish"}, "missing option value"},
        ErrorCase{{"--click", "5"}, "missing option value"},
        ErrorCase{{"--inspect-fish", "2"}, "missing option value"},
        ErrorCase{{"--language", "french"}, "Unsupported language"},
        ErrorCase{{"--language", "pt"}, "Unsupported language"},
        ErrorCase{{"--language", "e"}, "Unsupported language"},
        ErrorCase{{"--light-at", "7200.5"}, "Invalid light replay time"},
        ErrorCase{{"--light-at", "-0.5"}, "Invalid light replay time"},
        ErrorCase{{"--key-light-at", "9000"}, "Invalid light replay time"},
        ErrorCase{{"--light-at", "nan"}, "Invalid light replay time"},
        ErrorCase{{"--inspect-fish", "1", "30"}, "--inspect-fish requires --capture"},
        ErrorCase{{"--show-tray"}, "Tray review requires --capture"},
        ErrorCase{{"--show-exit-button", "--record", "3"}, "Tray review requires --capture"},
        ErrorCase{{"--replay-input", "events.replay"}, "--replay-input requires capture or record"},
        ErrorCase{{"--benchmark", "5"}, "--benchmark requires --report"},
        ErrorCase{{"--benchmark-inputs"}, "--benchmark-inputs needs a desktop benchmark"},
        ErrorCase{{"/s", "--benchmark", "10", "--report", "r.json", "--benchmark-inputs"},
                  "--benchmark-inputs needs a desktop benchmark"},
        ErrorCase{{"/p", "0x2a00001", "--benchmark", "1", "--report", "r", "--benchmark-inputs"},
                  "--benchmark-inputs needs a desktop benchmark"},
        // Validation runs in a fixed order: the first failing rule names the run.
        ErrorCase{{"--inspect-fish", "1", "2", "--show-tray", "--benchmark", "3"}, "--inspect-fish requires --capture"},
        ErrorCase{{"--benchmark", "3", "--benchmark-inputs"}, "--benchmark requires --report"}));

// Number conversions keep the standard library's own exceptions and texts.
struct ConversionCase {
  std::vector<std::string> args;
  // Chooses the expected exception: true for std::out_of_range, false for std::invalid_argument.
  bool out_of_range;
};

// Kept apart from OptionErrors because these failures are matched by standard exception type, not
// by the program's Error and its text.
class ConversionErrors : public testing::TestWithParam<ConversionCase> {};

// The two standard types are siblings under std::logic_error, so neither can satisfy the check for
// the other. Only parse is called, which shows that the conversion happens while arguments are
// read.
TEST_P(ConversionErrors, KeepTheLibraryError) {
  const ConversionCase& c = GetParam();
  if (c.out_of_range) {
    EXPECT_THROW(parse(c.args), std::out_of_range);
  } else {
    EXPECT_THROW(parse(c.args), std::invalid_argument);
  }
}

// Text without a leading number is invalid, while a number too big for its type is out of range:
// 99999999999 exceeds a 32-bit integer and 1e999 exceeds a double. In the --inspect-fish case the
// first value is good and the second one fails.
INSTANTIATE_TEST_SUITE_P(Table, ConversionErrors,
                         testing::Values(ConversionCase{{"--fish", "many"}, false},
                                         ConversionCase{{"--fish", ""}, false},
                                         ConversionCase{{"--width", "99999999999"}, true},
                                         ConversionCase{{"--time", "soon"}, false},
                                         ConversionCase{{"--time", "1e999"}, true},
                                         ConversionCase{{"--inspect-fish", "1", "x"}, false},
                                         ConversionCase{{"/p", "window"}, false}));

// Pairs an argument list with a function that holds the assertions for it, so each case can look
// at different fields.
struct ValueCase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(const LaunchOptions&)> check;
};

class OptionValues : public testing::TestWithParam<ValueCase> {};

// If parsing or finishing throws, the check never runs and GoogleTest reports the exception as the
// failure.
TEST_P(OptionValues, Apply) { GetParam().check(parse_and_finish(GetParam().args)); }

// GoogleTest needs these names to be unique within the table and made of letters, digits and
// underscores, so a new case must keep to that.
std::string value_case_name(const testing::TestParamInfo<ValueCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Table, OptionValues,
    testing::Values(
        ValueCase{"None", {}, [](const LaunchOptions& o) {
                    EXPECT_EQ(o.width, 1280);
                    EXPECT_EQ(o.height, 720);
                    EXPECT_FALSE(o.explicit_size);
                    EXPECT_EQ(o.click_x, -1);
                    // Without arguments the clock minute tests false; the capture case below finds
                    // 608 in the same field.
                    EXPECT_FALSE(o.effects.clock_minute);
                    EXPECT_FALSE(o.effects.fps_limit);
                    EXPECT_EQ(run_mode(o), RunMode::Desktop);
                  }},
        ValueCase{"SlashUpperS", {"/S"}, [](const LaunchOptions& o) { EXPECT_EQ(run_mode(o), RunMode::ScreenSaver); }},
        ValueCase{"DashS", {"-s"}, [](const LaunchOptions& o) { EXPECT_TRUE(o.screen_saver); }},
        ValueCase{"SlashSWithMore", {"/saver"}, [](const LaunchOptions& o) { EXPECT_TRUE(o.screen_saver); }},
        ValueCase{"ConfigureWithParent", {"/c:1234"}, [](const LaunchOptions& o) {
                    // 1234 is not known_window, yet the case succeeds: a parent given with /c is
                    // not held to the window check that /p applies. Asking for the settings also
                    // leaves the run mode at Desktop.
                    EXPECT_TRUE(o.configure);
                    EXPECT_EQ(run_mode(o), RunMode::Desktop);
                  }},
        ValueCase{"PreviewNextArgument", {"/p", "44040193"}, [](const LaunchOptions& o) {
                    // 44040193 is 0x2a00001 in decimal. Together with the next two cases this
                    // shows that the base follows the prefix, and that the id may come as the next
                    // argument, after a colon or after a space in the same argument.
                    EXPECT_EQ(o.preview_parent, known_window);
                    EXPECT_EQ(run_mode(o), RunMode::Preview);
                  }},
        ValueCase{"PreviewAfterColon", {"/P:0x2a00001"}, [](const LaunchOptions& o) { EXPECT_EQ(o.preview_parent, known_window); }},
        ValueCase{"PreviewOctalInside", {"-p 0250000001"}, [](const LaunchOptions& o) { EXPECT_EQ(o.preview_parent, known_window); }},
        ValueCase{"HackWindowId", {"-window-id", "0x2a00001"}, [](const LaunchOptions& o) {
                    EXPECT_EQ(o.preview_parent, known_window);
                    // Set by the hack arguments in addition to the preview window. A later /p
                    // clears it again, as the SlashPAfterHack case shows.
                    EXPECT_TRUE(o.adopt_parent);
                    EXPECT_EQ(run_mode(o), RunMode::Preview);
                  }},
        ValueCase{"HackRoot", {"-root"}, [](const LaunchOptions& o) {
                    // No id is given with -root, so this value comes from the
                    // screen_saver_host_window hook.
                    EXPECT_EQ(o.preview_parent, known_window);
                    EXPECT_TRUE(o.adopt_parent);
                  }},
        ValueCase{"SlashPAfterHack", {"-root", "/p", "0x2a00001"}, [](const LaunchOptions& o) { EXPECT_FALSE(o.adopt_parent); }},
        ValueCase{"PreviewBeatsScreenSaver", {"/s", "/p", "0x2a00001", "/c"}, [](const LaunchOptions& o) {
                    // Precedence does not follow argument order: /s comes before /p and /c after
                    // it, and the preview still wins.
                    EXPECT_EQ(run_mode(o), RunMode::Preview);
                  }},
        ValueCase{"ScreenSaverBeatsScripted", {"/s", "--benchmark", "10", "--report", "r.json"}, [](const LaunchOptions& o) {
                    // The benchmark would make this a scripted run by itself, but /s decides the
                    // mode. The run still counts as scripted output, so the two questions must be
                    // asked separately.
                    EXPECT_EQ(run_mode(o), RunMode::ScreenSaver);
                    EXPECT_TRUE(is_screen_saver_benchmark(o));
                    EXPECT_TRUE(is_scripted_output(o));
                  }},
        ValueCase{"InspectFish", {"--inspect-fish", "3", "90", "--capture", "a.png"}, [](const LaunchOptions& o) {
                    EXPECT_TRUE(o.inspect_fish);
                    EXPECT_EQ(o.inspect_index, 3);
                    // The angle is given in degrees and stored in radians: 90 becomes pi / 2,
                    // about 1.5707964. The fish index beside it is kept as given, without the
                    // one-based shift that --scene has.
                    EXPECT_FLOAT_EQ(o.inspect_yaw, 1.5707964f);
                  }},
        ValueCase{"CaptureIsScriptedAt1008", {"--capture", "shot.png"}, [](const LaunchOptions& o) {
                    EXPECT_EQ(o.capture_path, "shot.png");
                    EXPECT_EQ(run_mode(o), RunMode::Scripted);
                    // A capture without --clock-minute gets a fixed time: 10 * 60 + 8 = 608, which
                    // is 10:08.
                    EXPECT_EQ(o.effects.clock_minute, 608);
                  }},
        ValueCase{"RecordKeepsGivenMinute", {"--record", "5", "--clock-minute", "2000"}, [](const LaunchOptions& o) {
                    // The given minute takes the place of the fixed 608 and is clamped to the last
                    // minute of a day, 24 * 60 - 1 = 1439.
                    EXPECT_EQ(o.effects.clock_minute, 1439);
                  }},
        ValueCase{"ClockMinuteLow", {"--clock-minute", "-4"}, [](const LaunchOptions& o) { EXPECT_EQ(o.effects.clock_minute, 0); }},
        ValueCase{"Language", {"--language", "FR"}, [](const LaunchOptions& o) { EXPECT_EQ(o.effects.language, 6); }},
        ValueCase{"LanguageRegion", {"--language", "zh-Hant-TW"}, [](const LaunchOptions& o) { EXPECT_EQ(o.effects.language, 1); }},
        ValueCase{"Flags",
                  {"--hide-time-bubbles", "--settings", "--guide", "--input-debug", "--gesture-mode", "--warp",
                   "--rotate", "--night", "--neutral"},
                  [](const LaunchOptions& o) {
                    EXPECT_TRUE(o.effects.hide_time_bubbles);
                    // --settings sets the same field as the screen-saver argument /c.
                    EXPECT_TRUE(o.configure);
                    EXPECT_TRUE(o.show_guide);
                    EXPECT_TRUE(o.effects.debug_input);
                    EXPECT_TRUE(o.effects.gesture_mode);
                    EXPECT_TRUE(o.warp);
                    EXPECT_TRUE(o.effects.rotate);
                    EXPECT_TRUE(o.effects.night);
                    EXPECT_TRUE(o.effects.neutral);
                    // None of these flags turns on the camera and microphone; the BenchmarkInputs
                    // case below does.
                    EXPECT_FALSE(o.effects.camera_and_microphone);
                  }},
        ValueCase{"TrayReview", {"--show-tray", "--show-exit-button", "--capture", "t.png"}, [](const LaunchOptions& o) {
                    // The same flags fail in OptionErrors without a capture; the --capture
                    // argument is what makes them valid here, although it comes last.
                    EXPECT_TRUE(o.show_tray);
                    EXPECT_TRUE(o.show_exit_button);
                  }},
        ValueCase{"BenchmarkInputs", {"--benchmark-inputs", "--benchmark", "2", "--report", "r"}, [](const LaunchOptions& o) {
                    // --benchmark-inputs stands before the --benchmark and --report it depends on,
                    // so that rule has to be judged on the whole argument list and not when the
                    // flag is met.
                    EXPECT_TRUE(o.benchmark_inputs);
                    EXPECT_TRUE(o.effects.camera_and_microphone);
                  }},
        ValueCase{"ReplayWithRecord", {"--replay-input", "a.replay", "--record", "2"}, [](const LaunchOptions& o) {
                    // Three events is the stub's answer for a.replay, and --record is enough to
                    // permit a replay without --capture.
                    EXPECT_EQ(o.replay_events.size(), 3u);
                  }},
        ValueCase{"LaterReplayReplaces", {"--replay-input", "a.replay", "--replay-input", "one.replay", "--capture", "c.png"}, [](const LaunchOptions& o) {
                    // Replacing leaves the one event of one.replay; appending would give 3 + 1 =
                    // 4.
                    EXPECT_EQ(o.replay_events.size(), 1u);
                  }},
        ValueCase{"SceneAndFishClamped", {"--scene", "40", "--fish", "0"}, [](const LaunchOptions& o) {
                    // Scenes are numbered from one on the command line and from zero in the field:
                    // 40 is limited to 12 and stored as 11. The fish count has no such shift, so 0
                    // becomes 1.
                    EXPECT_EQ(o.effects.scene_index, 11);
                    EXPECT_EQ(o.effects.fish_count, 1);
                  }},
        ValueCase{"SceneLow", {"--scene", "-2147483648", "--fish", "99"}, [](const LaunchOptions& o) {
                    // The smallest 32-bit integer guards the order of the steps: a 32-bit
                    // subtraction of one before clamping would overflow, while clamping to 1 first
                    // gives index 0.
                    EXPECT_EQ(o.effects.scene_index, 0);
                    EXPECT_EQ(o.effects.fish_count, 28);
                  }},
        ValueCase{"SceneOneBased", {"--scene", "7"}, [](const LaunchOptions& o) { EXPECT_EQ(o.effects.scene_index, 6); }},
        ValueCase{"RecordZero", {"--record", "0"}, [](const LaunchOptions& o) {
                    // Zero frames is raised to one and still selects a scripted run, so --record 0
                    // does not mean "no recording".
                    EXPECT_EQ(o.record_frames, 1);
                    EXPECT_EQ(run_mode(o), RunMode::Scripted);
                  }},
        ValueCase{"RecordHigh", {"--record", "20000"}, [](const LaunchOptions& o) { EXPECT_EQ(o.record_frames, 18000); }},
        ValueCase{"Trace", {"--trace", "t.csv"}, [](const LaunchOptions& o) { EXPECT_EQ(o.trace_path, "t.csv"); }},
        ValueCase{"TimeClampedHigh", {"--time", "5000"}, [](const LaunchOptions& o) { EXPECT_EQ(o.start_seconds, 3600.0); }},
        ValueCase{"TimeClampedLow", {"--time", "-3"}, [](const LaunchOptions& o) { EXPECT_EQ(o.start_seconds, 0.0); }},
        ValueCase{"TimeNaN", {"--time", "nan"}, [](const LaunchOptions& o) { EXPECT_EQ(o.start_seconds, 0.0); }},
        ValueCase{"TimeLenient", {"--time", "  2.5s"}, [](const LaunchOptions& o) { EXPECT_EQ(o.start_seconds, 2.5); }},
        ValueCase{"Click", {"--click", "-20", "99999"}, [](const LaunchOptions& o) {
                    // Click positions are stored as given, neither raised to zero nor limited to
                    // the picture size.
                    EXPECT_EQ(o.click_x, -20);
                    EXPECT_EQ(o.click_y, 99999);
                  }},
        ValueCase{"LightAtAccumulatesSorted",
                  {"--light-at", "2", "--light-at", "0.01", "--key-light-at", "7200", "--key-light-at", "0.5",
                   "--light-at", "0.0083"},
                  [](const LaunchOptions& o) {
                    // Seconds become ticks at 60 per second, rounded to the nearest: 0.0083 * 60 =
                    // 0.498 gives 0, 0.01 * 60 = 0.6 gives 1, and 2 * 60 gives 120. The arguments
                    // came as 2, 0.01, 0.0083, so the list is also put in ascending order.
                    EXPECT_EQ(o.light_at_frames, (std::vector<int32_t>{0, 1, 120}));
                    // Key light times go to a list of their own, even when both options are mixed:
                    // 0.5 * 60 = 30 and 7200 * 60 = 432000.
                    EXPECT_EQ(o.key_light_at_frames, (std::vector<int32_t>{30, 432000}));
                  }},
        ValueCase{"LightAtHalfRoundsAway", {"--light-at", "0.025"}, [](const LaunchOptions& o) {
                    EXPECT_EQ(o.light_at_frames, (std::vector<int32_t>{2}));  // 1.5 ticks
                  }},
        ValueCase{"Report", {"--report", "out.json", "--benchmark", "9999"}, [](const LaunchOptions& o) {
                    EXPECT_EQ(o.report_path, "out.json");
                    // Limited to 600 seconds at the top; the BenchmarkLow case shows the lower
                    // limit of 1.
                    EXPECT_EQ(o.benchmark_seconds, 600);
                  }},
        ValueCase{"BenchmarkLow", {"--benchmark", "-5", "--report", "r"}, [](const LaunchOptions& o) { EXPECT_EQ(o.benchmark_seconds, 1); }},
        ValueCase{"WidthLow", {"--width", "100"}, [](const LaunchOptions& o) {
                    EXPECT_EQ(o.width, 320);
                    EXPECT_EQ(o.height, 720);
                    // One dimension is enough to mark the size as explicit; the other keeps its
                    // default, so the aspect ratio is not preserved.
                    EXPECT_TRUE(o.explicit_size);
                  }},
        ValueCase{"WidthHigh", {"--width", "5000"}, [](const LaunchOptions& o) { EXPECT_EQ(o.width, 3840); }},
        ValueCase{"WidthTrailingText", {"--width", " 800px"}, [](const LaunchOptions& o) { EXPECT_EQ(o.width, 800); }},
        ValueCase{"HeightBounds", {"--height", "100", "--height", "9000"}, [](const LaunchOptions& o) {
                    // The later --height replaces the earlier one and is then limited to 2160.
                    EXPECT_EQ(o.height, 2160);
                    EXPECT_EQ(o.width, 1280);
                  }},
        ValueCase{"HeightLow", {"--height", "1"}, [](const LaunchOptions& o) { EXPECT_EQ(o.height, 180); }},
        ValueCase{"Fps45", {"--fps", "45"}, [](const LaunchOptions& o) { EXPECT_EQ(o.effects.fps_limit, 30); }},
        ValueCase{"Fps60", {"--fps", "60"}, [](const LaunchOptions& o) { EXPECT_EQ(o.effects.fps_limit, 60); }},
        ValueCase{"LaterOverrides", {"--fps", "60", "--fps", "61", "--capture", "a", "--capture", "b"},
                  [](const LaunchOptions& o) {
                    // 61 gives 30, not 60, so the value is not clamped to the nearest limit. It
                    // also proves that the second --fps took effect, since the first would have
                    // left 60.
                    EXPECT_EQ(o.effects.fps_limit, 30);
                    EXPECT_EQ(o.capture_path, "b");
                  }}),
    value_case_name);

// has_long_options looks at the raw arguments without parsing them, so even a bare "--", which is
// no option by itself, counts.
TEST(LongOptionPrescan, NeedsTwoDashesAtTheStart) {
  EXPECT_FALSE(has_long_options({}));
  // Dashes inside a word do not count, nor does a single dash at the start.
  EXPECT_FALSE(has_long_options({"/s", "-c", "-", "a--b"}));
  EXPECT_TRUE(has_long_options({"/s", "--"}));
  EXPECT_TRUE(has_long_options({"--fish", "3"}));
  // XScreenSaver 6 writes its hack arguments with two dashes; they are no
  // long options, so the hack keeps the user's settings.
  EXPECT_FALSE(has_long_options({"--root"}));
  EXPECT_FALSE(has_long_options({"--window-id", "0x2a00001"}));
  EXPECT_FALSE(has_long_options({"--window-id", "--fish"}));  // the id, however it looks
  // A hack argument is passed over but does not end the scan, so a real long option after it is
  // still found.
  EXPECT_TRUE(has_long_options({"--root", "--night"}));
}

TEST(HackArguments, TwoDashFormsAreTheSame) {
  // Four spellings of two requests: the root forms take the id from the hook, the window-id forms
  // from their value, and all must end with the same window.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--root"}, {"--window-id", "0x2a00001"}, {"-root"}, {"-window-id", "0x2a00001"}}) {
    const LaunchOptions o = parse(args);
    EXPECT_EQ(o.preview_parent, known_window) << args[0];
    EXPECT_TRUE(o.adopt_parent) << args[0];
    EXPECT_EQ(run_mode(o), RunMode::Preview) << args[0];
  }
  // The two-dash form goes through the same window check as -window-id, and 7 is not known_window.
  EXPECT_THROW(parse({"--window-id", "7"}), Error);
}

TEST(HelpAndVersion, AreOptionsLikeTheOthers) {
  // The expected capture path is part of each case so that it shows whether "--help" was read as
  // an option or used up as the value of the option before it.
  struct Case {
    std::vector<std::string> args;
    bool help, version;
    std::string capture;
  };
  const Case cases[] = {
      {{"--help"}, true, false, ""},
      {{"--version"}, false, true, ""},
      {{"/s", "--fish", "3", "--help"}, true, false, ""},
      {{"--capture", "--help"}, false, false, "--help"},  // a value is a value
      {{"--version", "--help"}, true, true, ""},
  };
  for (const Case& c : cases) {
    const LaunchOptions o = parse(c.args);
    EXPECT_EQ(o.help, c.help) << c.args[0];
    EXPECT_EQ(o.version, c.version) << c.args[0];
    EXPECT_EQ(o.capture_path, c.capture) << c.args[0];
  }
  // --help does not stop the parser: later arguments are still read, and an unknown one is still
  // an error.
  EXPECT_THROW(parse({"--help", "--bogus"}), Error);
  EXPECT_THROW(parse({"-help"}), Error);  // a screen-saver letter, not an option
  // The version macro is joined to its neighbours by literal concatenation, so it must be a string
  // literal.
  EXPECT_EQ(version_text(), "Tidemere " TIDEMERE_VERSION "\n");
}

// Every argument the parser knows has exactly one line of its own, under a
// group heading, and every listed option is one the parser takes.
TEST(HelpAndVersion, UsageListsEveryArgumentOnce) {
  // This list is kept by hand. A new long option must be added here as well as to the parser and
  // the usage text, or the comparison below fails.
  const std::vector<std::string> long_options = {
      "--inspect-fish", "--capture", "--language", "--hide-time-bubbles", "--clock-minute", "--settings",
      "--guide", "--show-exit-button", "--show-tray", "--input-debug", "--gesture-mode", "--benchmark-inputs",
      "--warp", "--replay-input", "--scene", "--fish", "--rotate", "--record", "--trace", "--time", "--click",
      "--night", "--light-at", "--key-light-at", "--neutral", "--report", "--benchmark", "--width", "--height",
      "--fps", "--help", "--version"};
  const std::vector<std::string> screen_saver = {"/s", "/c", "/p", "-root", "-window-id"};
  const std::string usage = usage_text();
  std::vector<std::string> listed;
  std::istringstream in(usage);
  std::string heading;
  for (std::string line; std::getline(in, line);) {
    // The last heading is remembered and never cleared, so the check below only asks that some
    // heading came before the entry.
    if (!line.empty() && line.back() == ':') heading = line;
    // Two leading spaces mark an entry. A wrapped description with deeper indentation would count
    // as an entry with an empty word and fail the comparison, so each entry has to fit on one
    // line.
    if (line.rfind("  ", 0) != 0) continue;
    EXPECT_FALSE(heading.empty()) << line;
    // Takes the text from column 2 up to the first space or comma: for a line starting "  /s " the
    // delimiter is at 4, so the length is 4 - 2 = 2 and the word is "/s".
    const std::string word = line.substr(2, line.find_first_of(" ,", 2) - 2);
    listed.push_back(word);
    // The longest bare entry, --hide-time-bubbles with its indent, has 21 characters, so a line
    // with a name alone cannot pass.
    EXPECT_GT(line.size(), 25u) << "no description: " << line;
    EXPECT_LE(line.size(), 80u) << line;
  }
  std::vector<std::string> expected = long_options;
  expected.insert(expected.end(), screen_saver.begin(), screen_saver.end());
  // Sorting both lists makes the order in the usage text irrelevant, while duplicates stay in
  // place, so an option listed twice still fails.
  std::sort(expected.begin(), expected.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);
  // The screen-saver arguments come first, as the grammar tests them first.
  EXPECT_LT(usage.find("/s "), usage.find("--"));
  for (const std::string& option : long_options) {
    if (option == "--help" || option == "--version") continue;
    // Taken by the parser: anything it rejects is "unknown option".
    try {
      // The option is passed without its values, so many of these calls throw. A complaint about a
      // value or a failed check still proves that the name is known; only "unknown option" counts
      // against it.
      parse({option});
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()), "unknown option") << option;
    } catch (const std::exception&) {
    }
  }
}

}  // namespace
}  // namespace tidemere
