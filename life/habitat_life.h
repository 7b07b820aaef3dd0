// The animals of a habitat-pack scene: the model table the habitat renderer
// read from its pack (only what placement and motion need), the placed
// animals and the clock keep-out rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "life/vec3.h"

namespace tidemere {

// What life needs of one model of a habitat pack.
struct HabitatModelInfo {
  uint32_t kind = 0; // ModelKind
  float length = 1;  // horizontal extent in model units
  float height = 1;  // vertical extent
};

// The loaded pack as life sees it; habitat_index -1 = no habitat loaded.
struct HabitatRoster {
  int32_t habitat_index = -1;
  bool version2 = false;               // "TDB2" and later: species table
  std::vector<HabitatModelInfo> models; // every model, in file order
  std::vector<uint64_t> roster;         // positions of the animal models
};

// The clock furnishing's rectangle as fractions of the target.
struct ClockRect {
  float left = 0, top = 0, width = 0, height = 0;
};

struct HabitatAnimal {
  uint64_t model = 0;          // position in the model list
  Vec3 home{};                 // stored (centred) habitat units
  Vec3 position{};
  Vec3 motion{};               // velocity
  Vec3 target{};               // response target
  float scale = 1;             // size / model length
  float phase = 0;
  float tempo = 1;
  float heading = 0;
  float base_heading = 0;
  float keep_out_shift = 0;    // sideways shift clear of the clock
  float drift = 0;             // drawn as specimen z
  float sway = 0;              // drawn as gait w
  float response_timer = 0;
  float response_length = 0;
  float swim_shape[5] = {0, 1, 0, 0, 0}; // delay, speed factor, arc x, y, z
  Vec3 follow_point{};
  double last_follow_time = -10.0;
  double follow_start_time = 0.0;
  double follow_pause_until = -10.0;
  float side = 1.0f;
  bool away = false;
  bool directed = false;
  bool gather = false;
  bool follow = false;
};

struct HabitatLife {
  HabitatRoster pack;
  std::vector<HabitatAnimal> animals;
  // Clock keep-out rectangle in habitat units and the aspect it was made for.
  float keep_left = 0, keep_bottom = 0, keep_width = 0, keep_height = 0;
  float keep_aspect = 0;
};

}  // namespace tidemere
