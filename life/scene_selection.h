// The values the settings store, the settings panel and the scene director
// exchange, and the small mappings between scenes, habitats and populations.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tidemere {

// Scenes 0-5 are the reef layouts of "Tropical reef", 6-11 the habitat packs.
inline constexpr int scene_count = 12;
inline constexpr int first_habitat_scene = 6;
// Habitat choices 0-6 are the seven habitats; 7 rotates among them.
inline constexpr int rotation_choice = 7;

enum class LightingMode : int32_t { automatic = 0, random_minute = 1, night = 2, day = 3 };

// 0 = full day, 960 = full night.
inline constexpr int32_t night_blend_max = 960;

struct SceneSelection {
  int32_t habitat_choice = 0; // 0-7
  int32_t population_level = 1; // 0-2
  int32_t lighting_mode = 0;  // LightingMode 0-3
  bool camera = false;
  bool microphone = false;
  int32_t language = 0;       // 0-6
  bool debug_input = false;   // show recognition messages
  bool gesture_mode = false;  // gestures rather than motion follow

  bool operator==(const SceneSelection&) const = default;
};

// The habitat a scene belongs to.
inline int habitat_of_scene(int scene) { return scene < first_habitat_scene ? 0 : scene - 5; }
// A stored scene number (any integer) as the habitat to start in.
inline int habitat_of_stored_scene(int stored) { return habitat_of_scene(std::clamp(stored, 0, scene_count - 1)); }

inline constexpr int32_t population_of_level[3] = {4, 10, 28};
// A number of animals as its population level.
inline int level_of_count(int count) { return count <= 6 ? 0 : count <= 18 ? 1 : 2; }
// The population a level gives, for any stored level.
inline int count_of_level(int level) { return population_of_level[std::clamp(level, 0, 2)]; }

}  // namespace tidemere
