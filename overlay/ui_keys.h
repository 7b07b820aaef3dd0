// The numbering of the interface texts: the six languages in sheet order
// and the key of every text, which is also its glyph number in the language
// pack. The texts themselves and the language rules are the shell's
// (app/ui_strings.h); the overlay draws by these numbers.
#pragma once

#include <array>
#include <string_view>

namespace tidemere {

inline constexpr int ui_language_count = 6;
inline constexpr int ui_key_count = 147;

// Language indices, in table order (also the order of the language sheets).
namespace ui_language {
inline constexpr int zh = 0;
inline constexpr int en = 1;
inline constexpr int ja = 2;
inline constexpr int ko = 3;
inline constexpr int de = 4;
inline constexpr int fr = 5;
}  // namespace ui_language

// The two-letter codes in language-index order.
inline constexpr std::array<std::string_view, ui_language_count> ui_language_codes = {
    "zh", "en", "ja", "ko", "de", "fr"};

// Text keys. The numbers are fixed: they index the table and the glyph sheets.
namespace ui_key {
inline constexpr int aquarium_settings = 0;
inline constexpr int aquarium = 1;
inline constexpr int habitat = 2;
inline constexpr int tropical_reef = 3;           // 3..9: the seven habitats
inline constexpr int amber_leaf_bay = 4;
inline constexpr int water_lily_canopy = 5;
inline constexpr int silver_rapids = 6;
inline constexpr int shell_sands = 7;
inline constexpr int golden_kelp_forest = 8;
inline constexpr int moon_jelly_drift = 9;
inline constexpr int reef_layouts_random = 10;
inline constexpr int population = 11;
inline constexpr int few = 12;
inline constexpr int medium = 13;
inline constexpr int many = 14;
inline constexpr int day_and_night = 15;
inline constexpr int lighting_auto = 16;          // 16..19: the lighting modes
inline constexpr int lighting_random = 17;
inline constexpr int lighting_night = 18;
inline constexpr int lighting_day = 19;
inline constexpr int interaction = 20;
inline constexpr int camera = 21;
inline constexpr int microphone = 22;
inline constexpr int camera_hint = 23;
inline constexpr int microphone_hint = 24;
inline constexpr int cancel = 25;
inline constexpr int save_and_return = 26;
inline constexpr int hand_in_view = 27;
inline constexpr int title_mark = 28;             // a picture in the pack; no text
inline constexpr int list_chevron = 29;           // a picture in the pack; no text
inline constexpr int space_for_settings = 30;
inline constexpr int full_screen = 31;
inline constexpr int exit_full_screen = 32;
inline constexpr int recognition_messages = 33;
inline constexpr int listening = 34;
inline constexpr int very_low_input = 35;
inline constexpr int person_detected = 36;
inline constexpr int hand_slow_or_held = 37;
inline constexpr int fast_wave = 38;
inline constexpr int wave_left_event = 39;
inline constexpr int wave_right_event = 40;
inline constexpr int clap_detected = 41;
inline constexpr int knock_detected = 42;
inline constexpr int connecting = 43;
inline constexpr int access_denied = 44;
inline constexpr int device_unavailable = 45;
inline constexpr int pose_unavailable = 46;
inline constexpr int camera_title = 47;
inline constexpr int microphone_title = 48;
inline constexpr int save_to_enable = 49;
inline constexpr int camera_active = 50;
inline constexpr int person_in_view = 51;
inline constexpr int habitat_keys = 52;
inline constexpr int population_keys = 53;
inline constexpr int animals_4 = 54;
inline constexpr int animals_10 = 55;
inline constexpr int animals_28 = 56;
inline constexpr int settings = 57;
inline constexpr int space_key = 58;
inline constexpr int full_screen_keys = 59;
inline constexpr int full_screen_keys_mac = 60;
inline constexpr int escape_key = 61;
inline constexpr int previous = 62;
inline constexpr int next = 63;
inline constexpr int minus = 64;
inline constexpr int plus = 65;
inline constexpr int use_system_language = 66;    // 66 + Settings "language" value
inline constexpr int language_name_first = 67;    // 67..72: the language names
inline constexpr int gesture_confidence = 73;
inline constexpr int digit_0 = 74;                // 74..83: "0".."9"
inline constexpr int percent = 84;
inline constexpr int push_event = 85;
inline constexpr int beckon_event = 86;
inline constexpr int interact_with_fish = 87;
inline constexpr int gesture_guide_hint = 88;
inline constexpr int wave_left = 89;
inline constexpr int push_toward_camera = 90;
inline constexpr int pull_back = 91;
inline constexpr int clap_or_tap = 92;
inline constexpr int guide_devices_hint = 93;
inline constexpr int dont_show_again = 94;
inline constexpr int view_aquarium = 95;
inline constexpr int check_mark = 96;
inline constexpr int wave_right = 97;
inline constexpr int step_into_view = 98;
inline constexpr int fish_swim_left = 99;
inline constexpr int fish_swim_right = 100;
inline constexpr int fish_swim_away = 101;
inline constexpr int fish_gather = 102;
inline constexpr int fish_scatter = 103;
inline constexpr int fish_swim_closer = 104;
inline constexpr int wave_goodbye = 105;
inline constexpr int farewell_event = 106;
inline constexpr int motion_follow = 107;
inline constexpr int gestures = 108;
inline constexpr int move_hand_or_object = 109;
inline constexpr int nearby_fish_closer = 110;
inline constexpr int hold_object_still = 111;
inline constexpr int fish_resume = 112;
inline constexpr int waiting_for_movement = 113;
inline constexpr int arrow_first = 114;           // 114..121: arrows by octant, east first
inline constexpr int set_screen_saver = 122;
inline constexpr int already_set = 123;
inline constexpr int could_not_set = 124;
inline constexpr int open_source_notices = 126;
inline constexpr int paused = 134;
inline constexpr int cycling = 135;
inline constexpr int graded = 136;
inline constexpr int natural_colour = 137;
inline constexpr int animals = 138;
inline constexpr int night_light = 139;
inline constexpr int daylight = 140;
inline constexpr int close = 142;
inline constexpr int start_failed = 145;
inline constexpr int license_unavailable = 146;
}  // namespace ui_key

}  // namespace tidemere
