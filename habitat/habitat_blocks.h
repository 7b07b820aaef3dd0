// The uniform blocks a habitat frame is drawn with and the per-frame draw
// records, computed from the loaded models, the animals and the frame's
// width, time and light. Pure: no GPU calls, so every value is testable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "habitat/biome_pack.h"
#include "life/habitat_life.h"

namespace tidemere {

using BlockRow = std::array<float, 4>;

struct BiomeFrame {
  BlockRow lens_time;  // (350 w, 197, T, c)
  BlockRow placement;
  BlockRow gait;
  BlockRow specimen;
};
static_assert(sizeof(BiomeFrame) == 64);

struct BiomeLight {
  BlockRow lamp_time;
  BlockRow fog_grade;
  BlockRow coverage_rules;
};
static_assert(sizeof(BiomeLight) == 48);

struct WaterPaletteBlock {
  BlockRow upper;
  BlockRow middle;
  BlockRow lower;
  BlockRow column;
};
static_assert(sizeof(WaterPaletteBlock) == 64);

struct DiffuserBlock {
  BlockRow vent;
  BlockRow lens;
  BlockRow tint;
};
static_assert(sizeof(DiffuserBlock) == 48);

struct ShellCastBlock {
  BlockRow pose;
  BlockRow lens;
};
static_assert(sizeof(ShellCastBlock) == 32);

inline constexpr float habitat_reference_aspect = 700.0f / 394.0f;
inline constexpr int moon_jelly_drift = 5;
inline constexpr int shell_sands = 3;

// The target's aspect ratio (width / max(height, 1)) over the habitat's 700/394.
float relative_width(int width, int height);

// g (brightness) and k (exposure offset) for the night factor n.
struct HabitatLight {
  float g = 0;
  float k = 0;
};
HabitatLight habitat_light(const WaterPalette& palette, float night);

bool is_floater_kind(uint32_t kind);  // 8, 9, 15, 19
// Tail-beat or pulse rate of an animal kind.
float gait_rate(uint32_t kind);

BiomeFrame scenery_frame(const HabitatModel& model, int habitat_index, float w, float time, float k);
BiomeFrame animal_frame(const HabitatAnimal& animal, const HabitatModel& model, float w, float time, float k);
BiomeLight biome_light(const WaterPalette& palette, HabitatLight light, float night, float time, bool graded,
                       bool multisampled);
WaterPaletteBlock water_palette_block(const WaterPalette& palette, HabitatLight light, float w, float time,
                                      float night, bool bank_bound);
DiffuserBlock diffuser_block(int habitat_index, const WaterPalette& palette, HabitatLight light, float w, float time,
                             float night);
int plume_instances(int habitat_index);

// One model drawn with one block.
struct DrawRecord {
  uint64_t model = 0;
  uint32_t kind = 0;
  BiomeFrame frame;
};
// Scenery models in model order, then the animals in list order (animals
// whose model is not in the list are left out), sorted back to front by
// placement z.
std::vector<DrawRecord> draw_records(std::span<const HabitatModel> models, std::span<const HabitatAnimal> animals,
                                     int habitat_index, float w, float time, float k);

// Kinds left out of the shadow cast: floaters, light shafts and the backdrop.
bool casts_shadow(uint32_t kind);

// The sand puff of a resting kind-7 animal in "Shell sands", if it shows now.
std::optional<ShellCastBlock> sand_puff(const HabitatAnimal& animal, const HabitatModel& model, float w, float time,
                                        float night);

// Whether the panoramic bank is wanted (and bound) in a frame of width w.
bool wants_bank(int habitat_index, float w);

}  // namespace tidemere
