/*
 * Turns a habitat's models, animals, water palette and clock into the number blocks its draws
 * take. draw_records ties the per-model work together: it fills a frame for each scenery model and
 * each animal through scenery_frame or animal_frame, then sorts them by depth. Nothing here keeps
 * state, so the results agree only if the caller passes the same w, time and night everywhere,
 * with w from relative_width and the light from habitat_light.
 */
#include "habitat/habitat_blocks.h"

#include <algorithm>
#include <cmath>

#include "habitat/plume_vents.h"

namespace tidemere {

namespace {

bool gets_depth_scale(uint32_t kind) { return kind == 1 || is_floater_kind(kind); }

}  // namespace

float relative_width(int width, int height) {
  return (float(width) / float(std::max(height, 1))) / habitat_reference_aspect;
}

HabitatLight habitat_light(const WaterPalette& palette, float night) {
  HabitatLight light;
  // A straight blend from light_base at night 0 to 0.57 at night 1. With a base of 1 and night
  // 0.5, g is 0.785 and k is (0.5 - 0.785) * 0.96, about -0.27.
  light.g = palette.light_base + (0.57f - palette.light_base) * night;
  light.k = (0.5f - light.g) * 0.96f;
  return light;
}

bool is_floater_kind(uint32_t kind) { return kind == 8 || kind == 9 || kind == 15 || kind == 19; }

float gait_rate(uint32_t kind) {
  if (kind == 1) return 6.5f;
  if (is_floater_kind(kind)) return 1.4f;
  return 2.6f;
}

BiomeFrame scenery_frame(const HabitatModel& model, int habitat_index, float w, float time, float k) {
  // Only kind 10 in this one habitat stretches, and only on frames wider than the reference; 0
  // means no stretch.
  const float stretch = (model.kind == 10 && habitat_index == moon_jelly_drift && w > 1.001f) ? 1.003f * w : 0.0f;
  BiomeFrame f;
  f.lens_time = {350 * w, 197, time, 0};
  f.placement = {0, 0, model.depth, 1};
  f.gait = {float(model.kind), 0, stretch, 0};
  f.specimen = {model.length, model.height, 0, k};
  return f;
}

BiomeFrame animal_frame(const HabitatAnimal& a, const HabitatModel& model, float w, float time, float k) {
  float factor = 1;
  // Scale follows the distance to z = 900 relative to home. From home z 0, moving to -100 gives
  // 900 / 1000 = 0.9, while 300 gives 1.5, held to 1.43.
  if (gets_depth_scale(model.kind))
    factor = std::clamp((900 - a.home.z) / (900 - a.position.z), 0.68f, 1.43f);
  BiomeFrame f;
  f.lens_time = {350 * w, 197, time, 0};
  f.placement = {a.position.x, a.position.y, a.position.z, a.scale * factor};
  f.gait = {float(model.kind), time * gait_rate(model.kind) * a.tempo + a.phase, a.heading, a.sway};
  f.specimen = {model.length, model.height, a.drift, k};
  return f;
}

BiomeLight biome_light(const WaterPalette& palette, HabitatLight light, float night, float time, bool graded,
                       bool multisampled) {
  BiomeLight b;
  b.lamp_time = {light.g, night, time, light.k};
  b.fog_grade = {palette.middle[0], palette.middle[1], palette.middle[2], graded ? 1.04f : 1.0f};
  b.coverage_rules = {multisampled ? 0.0f : 0.5f, 0, 0, 0};
  return b;
}

WaterPaletteBlock water_palette_block(const WaterPalette& p, HabitatLight light, float w, float time, float night,
                                      bool bank_bound) {
  WaterPaletteBlock b;
  b.upper = {p.upper[0], p.upper[1], p.upper[2], light.g};
  b.middle = {p.middle[0], p.middle[1], p.middle[2], bank_bound ? 1.0f : 0.0f};
  b.lower = {p.lower[0], p.lower[1], p.lower[2], 0};
  b.column = {w, 1, time, night};
  return b;
}

int plume_instances(int habitat_index) {
  // An index outside 0..5 takes the nearest entry instead of reading past the table.
  return plume_vents[size_t(std::clamp(habitat_index, 0, 5))].instances;
}

DiffuserBlock diffuser_block(int habitat_index, const WaterPalette& p, HabitatLight light, float w, float time,
                             float night) {
  DiffuserBlock b;
  b.vent = plume_vents[size_t(std::clamp(habitat_index, 0, 5))].vent;
  b.lens = {350 * w, 197, time, night};
  b.tint = {p.upper[0], p.upper[1], p.upper[2], light.g};
  return b;
}

std::vector<DrawRecord> draw_records(std::span<const HabitatModel> models, std::span<const HabitatAnimal> animals,
                                     int habitat_index, float w, float time, float k) {
  std::vector<DrawRecord> records;
  records.reserve(models.size() + animals.size());
  for (size_t m = 0; m < models.size(); ++m) {
    if (!is_scenery_kind(models[m].kind)) continue;
    records.push_back({m, models[m].kind, scenery_frame(models[m], habitat_index, w, time, k)});
  }
  for (const HabitatAnimal& a : animals) {
    // An animal whose model position lies outside the list is skipped. A model that is not scenery
    // gets no record of its own, only one per animal using it.
    if (a.model >= models.size()) continue;
    const HabitatModel& model = models[a.model];
    records.push_back({a.model, model.kind, animal_frame(a, model, w, time, k)});
  }
  // Smallest z comes first. std::sort is not stable, so records at equal depth have no fixed
  // order.
  std::sort(records.begin(), records.end(),
            [](const DrawRecord& a, const DrawRecord& b) { return a.frame.placement[2] < b.frame.placement[2]; });
  return records;
}

bool casts_shadow(uint32_t kind) { return !(is_floater_kind(kind) || kind == 10 || kind == 12); }

std::optional<ShellCastBlock> sand_puff(const HabitatAnimal& a, const HabitatModel& model, float w, float time,
                                        float night) {
  if (model.kind != 7 || a.response_timer > 0.1f) return std::nullopt;
  // The sign of c turns the offset from home into a distance along the facing direction. At length
  // 10 and scale 1, more than 1.4 counts as withdrawn.
  const float c = std::cos(a.base_heading);
  // A ray that has withdrawn from its resting place raises no sand.
  if ((a.home.x - a.position.x) * c > model.length * 0.14f * a.scale) return std::nullopt;
  // The puff fills the first 1.12 of each 5.7 cycle: a sum of 12 leaves 0.6 and shows it, while 13
  // leaves 1.6 and does not.
  const float phase = std::fmod(time * a.tempo + a.phase, 5.7f);
  if (phase > 1.12f) return std::nullopt;
  ShellCastBlock b;
  b.pose = {a.position.x, a.position.y, a.position.z, a.scale * model.length * c};
  b.lens = {350 * w, 197, phase, 1 - 0.49f * night};
  return b;
}

bool wants_bank(int habitat_index, float w) { return w > 1.001f && habitat_index >= 0 && habitat_index < 5; }

}  // namespace tidemere
