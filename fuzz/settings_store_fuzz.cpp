// The settings store on an arbitrary file: it is read with every read rule,
// then saved over with values taken from the input, and the saved file read
// back must give exactly those values. A second save of the same values must
// change nothing, and a byte-order mark at the start must survive.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "platform/ini_file.h"

namespace {

using namespace tidemere;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every save syncs the file to disk; in memory (where the system has a
// memory file system) that costs nothing and the target runs several times
// faster.
std::filesystem::path fuzz_folder() {
  std::error_code error;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                        : std::filesystem::temp_directory_path();
  return base / ("tidemere-settings-fuzz-" + std::to_string(getpid()));
}

const std::string& fuzz_file() {
  static const std::filesystem::path folder = [] {
    std::filesystem::create_directories(fuzz_folder());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(fuzz_folder(), ignored);
    });
    return fuzz_folder();
  }();
  static const std::string path = (folder / "aquarium.ini").string();
  return path;
}

// Values spread over their whole ranges (and past them, for the ints the
// program writes as they are), picked from the input's bytes.
SettingsValues values_from(const uint8_t* data, size_t size) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ size;
  for (size_t i = 0; i < size && i < 64; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  const auto take = [&h](int range) {
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    return static_cast<int>(h % static_cast<uint64_t>(range));
  };
  SettingsValues v;
  v.hide_interaction_guide = take(2);
  v.language = take(9) - 1;
  v.scene = take(16) - 2;
  v.count = take(40) - 5;
  v.random = take(2);
  v.night = take(2);
  v.lighting = take(6) - 1;
  v.gesture_mode = take(2);
  v.camera = take(2);
  v.microphone = take(2);
  v.debug_input = take(2);
  v.rotate = take(2);
  v.fps = take(2) ? 60 : 30;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzz_file();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)read_settings(path, size);

  const SettingsValues v = values_from(data, size);
  write_settings(path, v);
  const std::optional<IniSection> section = read_ini_section(path, settings_section);
  if (!section) __builtin_trap();
  for (const IniEntry& expected : settings_entries(v)) {
    if (ini_int(*section, expected.key, -12345) != std::stoi(expected.value)) __builtin_trap();
  }
  const LoadedSettings back = read_settings(path, 0);
  if (back.night != v.night || back.rotate != v.rotate || back.random != v.random ||
      back.hide_interaction_guide != v.hide_interaction_guide || back.fps_limit != v.fps ||
      back.selection.lighting_mode != v.lighting || back.selection.camera != v.camera ||
      back.selection.microphone != v.microphone || back.selection.debug_input != v.debug_input ||
      back.selection.gesture_mode != v.gesture_mode ||
      back.selection.language != (v.language >= 0 && v.language <= 6 ? v.language : 0) ||
      back.selection.population_level != level_of_count(v.count) ||
      (!v.random && back.selection.habitat_choice != habitat_of_stored_scene(v.scene))) {
    __builtin_trap();
  }

  const std::string saved = slurp(path);
  write_settings(path, v);
  if (slurp(path) != saved) __builtin_trap();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with("\xEF\xBB\xBF") != saved.starts_with("\xEF\xBB\xBF")) __builtin_trap();
  return 0;
}
