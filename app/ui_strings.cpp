/*
 * Looks the interface texts up in one flat table and settles which language and which habitat name
 * to look up. A language travels as a zero-based index: system_language derives one from the
 * system's preferred names, display_language lets a valid setting override it, and the lookups
 * take the result. window_title joins several lookups with the state it is given, so an index out
 * of range leaves gaps in the title instead of reading past the table.
 */
#include "app/ui_strings.h"

#include <vector>

#include "platform/languages.h"

namespace tidemere {

bool ui_key_reserved(int key) {
  return key == 125 || (key >= 127 && key <= 133) || key == 141 || key == 143 || key == 144;
}

const char* ui_string(int language, int key) {
  if (language < 0 || language >= ui_language_count || key < 0 || key >= ui_key_count) return "";
  return ui_strings[static_cast<size_t>(language * ui_key_count + key)];
}

std::optional<int> language_from_code(std::string_view code) {
  if (code.size() < 2) return std::nullopt;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(code[i]); };
  if (byte(0) >= 0x80 || byte(1) >= 0x80) return std::nullopt;
  if (code.size() > 2 && code[2] != '-' && code[2] != '_') return std::nullopt;
  for (size_t i = 0; i < 2; ++i)
    if (code[i] == '-' || code[i] == '_') return std::nullopt;
  // Setting bit 0x20 lower-cases ASCII letters; anything else it changes
  // cannot match a language code anyway.
  const char first = static_cast<char>(byte(0) | 0x20);
  const char second = static_cast<char>(byte(1) | 0x20);
  for (int index = 0; index < ui_language_count; ++index) {
    const std::string_view known = ui_language_codes[static_cast<size_t>(index)];
    if (known[0] == first && known[1] == second) return index;
  }
  return std::nullopt;
}

int system_language_from(std::span<const std::string> preferred_names) {
  // A name the code rule refuses is skipped, so an unsupported first preference does not hide a
  // supported second one.
  for (const std::string& name : preferred_names)
    if (const std::optional<int> index = language_from_code(name)) return *index;
  return ui_language::en;
}

int system_language() {
  const std::vector<std::string> names = preferred_ui_languages();
  return system_language_from(names);
}

int display_language(int settings_language, int system_language) {
  // The setting counts from 1 and the result from 0: setting 3 gives index 2, while 0 or 7 falls
  // through to the system language.
  if (settings_language >= 1 && settings_language <= ui_language_count) return settings_language - 1;
  if (system_language >= 0 && system_language < ui_language_count) return system_language;
  return ui_language::en;
}

int habitat_name_key(int scene_index) {
  // Scene 6 gives key 4 and scene 11 gives key 9. Other indices, negative ones included, share the
  // tropical reef name.
  if (scene_index >= 6 && scene_index <= 11) return scene_index - 2;
  return ui_key::tropical_reef;
}

const char* habitat_name(int language, int scene_index) {
  return ui_string(language, habitat_name_key(scene_index));
}

int effective_frame_rate(int fps_limit, bool software_rasteriser) {
  // A limit of 60 becomes 15 on the software rasteriser, but a limit of 10 stays 10.
  return software_rasteriser && fps_limit > 15 ? 15 : fps_limit;
}

std::string window_title(int language, const TitleState& state) {
  const auto text = [&](int key) { return std::string(ui_string(language, key)); };
  std::string title = "Tidemere · " + std::string(habitat_name(language, state.scene_index));
  title += " · " + std::to_string(state.animal_count) + " " + text(ui_key::animals);
  title += "   |   ";
  if (state.paused)
    title += text(ui_key::paused);
  else
    title += std::to_string(effective_frame_rate(state.fps_limit, state.software_rasteriser)) + " fps";
  title += " · " + text(state.night ? ui_key::night_light : ui_key::daylight);
  if (state.rotate) title += " · " + text(ui_key::cycling);
  title += " · " + text(state.graded ? ui_key::graded : ui_key::natural_colour);
  return title;
}

}  // namespace tidemere
