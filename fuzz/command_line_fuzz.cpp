// The command-line parser and the checks after it, for argument vectors cut
// from the input at its zero bytes. Every outcome is either options within
// their documented ranges or one of the parser's own messages (or the
// number conversion's): anything else stops the run.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "platform/error.h"

namespace {

using namespace tidemere;

// Cuts the input into arguments, then runs parse_options and finish_options on them with stubbed
// hooks, so no real window or file decides an outcome. Options that come back must pass valid. A
// thrown Error must carry one of the option messages, and the two standard conversion exceptions
// one of the conversion names; any other text traps, and other exception types are not caught.
constexpr const char* option_messages[] = {
    "missing option value",
    "unknown option",
    "Unknown screensaver mode",
    "Invalid screensaver preview window",
    "Invalid light replay time",
    "Unsupported language",
    "Replay file rejected",
    "--inspect-fish requires --capture",
    "Tray review requires --capture",
    "--replay-input requires capture or record",
    "--benchmark requires --report",
    "--benchmark-inputs needs a desktop benchmark",
};

// The texts libstdc++ gives its number conversions' exceptions.
constexpr const char* conversion_messages[] = {"stoi", "stod", "stof", "stoull"};

// Takes the array by reference so its length is deduced, and compares whole texts: a message with
// a path or value appended does not match.
template <size_t N>
bool listed(const char* const (&list)[N], const char* message) {
  return std::any_of(std::begin(list), std::end(list), [&](const char* m) { return std::strcmp(m, message) == 0; });
}

OptionHooks fuzz_hooks() {
  OptionHooks hooks;
  // Odd ids exist, so both answers of the window check are reached.
  hooks.window_exists = [](uint64_t id) { return id % 2 == 1; };
  hooks.screen_saver_host_window = [] { return uint64_t{0x2a00001}; };
  hooks.language_from_code = [](std::string_view code) -> std::optional<int> {
    constexpr std::string_view codes[] = {"zh", "en", "ja", "ko", "de", "fr"};
    // The index returned runs from 0 to 5, while valid expects effects.language between 1 and 6.
    for (int i = 0; i < 6; ++i) {
      if (code == codes[i]) return i;
    }
    return std::nullopt;
  };
  // The path alone decides the result: "r" gives one default event, a four-character path gives
  // none, and an empty path or a leading x throws.
  hooks.read_replay = [](const std::string& path) -> std::vector<InteractionEvent> {
    if (path.empty() || path[0] == 'x') fail("Replay file rejected");
    return std::vector<InteractionEvent>(path.size() % 4);
  };
  return hooks;
}

bool in_range(int value, int low, int high) { return value >= low && value <= high; }

// What a successful parse promises.
bool valid(const LaunchOptions& o) {
  const OptionEffects& e = o.effects;
  // Equal neighbours and an empty list pass; the upper bound is 432000.
  const auto ticks_ok = [](const std::vector<int32_t>& ticks) {
    return std::is_sorted(ticks.begin(), ticks.end()) &&
           std::all_of(ticks.begin(), ticks.end(), [](int32_t t) { return in_range(t, 0, 7200 * 60); });
  };
  // Optional effects that were never set pass. A NaN start_seconds fails both comparisons and so
  // counts as invalid.
  return in_range(o.width, 320, 3840) && in_range(o.height, 180, 2160) && in_range(o.record_frames, 0, 18000) &&
         in_range(o.benchmark_seconds, 0, 600) && o.start_seconds >= 0.0 && o.start_seconds <= 3600.0 &&
         (!e.clock_minute || in_range(*e.clock_minute, 0, 1439)) && (!e.scene_index || in_range(*e.scene_index, 0, 11)) &&
         (!e.fish_count || in_range(*e.fish_count, 1, 28)) && (!e.fps_limit || *e.fps_limit == 30 || *e.fps_limit == 60) &&
         (!e.language || in_range(*e.language, 1, 6)) && ticks_ok(o.light_at_frames) && ticks_ok(o.key_light_at_frames) &&
         (o.benchmark_seconds == 0 || !o.report_path.empty()) && (!o.inspect_fish || !o.capture_path.empty()) &&
         (o.preview_parent == 0 || o.preview_parent % 2 == 1 || o.preview_parent == 0x2a00001);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The end is clamped to the size when no zero byte is left, and the next start then ends the
  // loop. "a\0b" gives a and b; empty input, or a trailing zero, still yields an empty last
  // argument.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\0', start), text.size());
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  static const OptionHooks hooks = fuzz_hooks();
  try {
    LaunchOptions options = parse_options(args, hooks);
    finish_options(options);
    // A trap ends the process instead of throwing, so the handlers below cannot swallow it.
    if (!valid(options)) __builtin_trap();
    (void)run_mode(options);
  } catch (const Error& error) {
    if (!listed(option_messages, error.what())) __builtin_trap();
  } catch (const std::invalid_argument& error) {
    if (!listed(conversion_messages, error.what())) __builtin_trap();
  } catch (const std::out_of_range& error) {
    if (!listed(conversion_messages, error.what())) __builtin_trap();
  }
  return 0;
}
