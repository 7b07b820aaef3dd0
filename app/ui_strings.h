// The interface texts of the program in its six languages, the choice of the
// language they are shown in, and the window title built from them.
//
// Every function here is pure: the settings, the detected system language and
// the aquarium state come in as parameters, so the rules are exercised without
// a window. The key of a text is also its glyph number in the language pack.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "overlay/ui_keys.h"

namespace tidemere {


// Keys the program never shows; their texts are empty in every language.
bool ui_key_reserved(int key);

// The table: language-major, entry = language index x ui_key_count + key.
extern const std::array<const char*, ui_language_count * ui_key_count> ui_strings;

// The text of a key in a language; "" for a key or language out of range.
const char* ui_string(int language, int key);

// The text of a key in the display language (same as ui_string; the name
// says which language the caller means).
inline const char* ui_text(int display_language, int key) { return ui_string(display_language, key); }

// The language-code rule: "en", "EN", "en-US", "de_AT", "zh-Hant-TW" are
// accepted; "eng", "e" and codes of other languages are not.
std::optional<int> language_from_code(std::string_view code);

// The first of the preferred language names (in preference order) that the
// code rule accepts; English when there is none.
int system_language_from(std::span<const std::string> preferred_names);

// The user's preferred languages asked of the system, then the rule above.
int system_language();

// Settings "language" 1..6 picks a language; anything else follows the system.
int display_language(int settings_language, int system_language);

// The UiStrings key of a scene's display name (SceneIndex 0..11).
int habitat_name_key(int scene_index);
const char* habitat_name(int language, int scene_index);

// The frame rate the window title reports: the limit, held to 15 on the
// software rasteriser.
int effective_frame_rate(int fps_limit, bool software_rasteriser);

// What the window title says about the aquarium.
struct TitleState {
  int scene_index = 0;          // the pending scene, else the current one
  int animal_count = 10;
  bool paused = false;
  int fps_limit = 30;
  bool software_rasteriser = false;
  bool night = false;           // the night flag of the lighting
  bool rotate = false;          // Settings "rotate": the habitat rotation
  bool graded = true;           // graded colour
};

// "Tidemere · Tropical reef · 10 animals   |   30 fps · Daylight · Graded",
// in UTF-8; the window converts it for the system.
std::string window_title(int language, const TitleState& state);

}  // namespace tidemere
