/*
 * Runs each fish's cycle of travelling, hovering and choosing again. Bookkeeping counts the timer
 * down and turns arrival or a spent timer into a hover; when the hover ends, a new destination is
 * chosen. That choice starts from a picked point, which a more particular spot may replace. Draws
 * come from the fish's own generator, so adding or reordering one changes its later behaviour.
 */
#include "life/fish_activity.h"

#include "life/random_stream.h"

namespace tidemere {

namespace {

constexpr int inspected_batch = 9;
constexpr int layout_with_floor_spot = 3;

bool inspects(int mesh_kind, uint32_t& rng) {
  if (mesh_kind == 32) return next_unit(rng) < 0.78f;
  if (mesh_kind == 1) return next_unit(rng) < 0.4f;
  return false;
}

// The nearest free spot just above an inspected module, if any.
void aim_at_inspection_spot(Fish& fish, const ReefLayout& layout) {
  const float margin = 0.13f * fish.size;
  // Spots two units away or farther are ignored. If none qualifies, the target already set stays.
  float best = 2.0f;
  for (const ReefModule& m : layout.modules) {
    if (m.batch != inspected_batch) continue;
    const Vec3 spot{(m.box_min[0] + m.box_max[0]) * 0.5f, m.box_max[1] + 0.038f, m.box_max[2] + 0.055f};
    if (spot.x < -0.56f || spot.x > 0.56f || spot.y > 0.53f) continue;
    if (!is_free_point(layout, spot, margin)) continue;
    const float d = length(spot - position(fish));
    if (d < best) {
      best = d;
      fish.target = spot;
    }
  }
}

}  // namespace

void choose_next_destination(FishSchool& school, const ReefLayout& layout, int index) {
  Fish& fish = school.fish[index];
  const float margin = 0.13f * fish.size;
  fish.target = pick_free_point(school, layout, index, fish.size, fish.rng, false);
  const bool inspecting = inspects(fish.mesh_kind, fish.rng);
  if (inspecting) {
    aim_at_inspection_spot(fish, layout);
  } else {
    bool try_crossing = true;
    if (school.layout == layout_with_floor_spot && next_unit(fish.rng) < 0.55f) {
      // Choosing the floor spot rules out a crossing even when the spot proves blocked; the fish
      // then keeps its picked point.
      try_crossing = false;
      const Vec3 spot{-0.06f, 0.126f, fish.z <= -0.17f ? 0.075f : -0.38f};
      if (is_free_point(layout, spot, margin)) fish.target = spot;
    }
    if (try_crossing && (fish.mesh_kind == 30 || fish.mesh_kind == 31) && next_unit(fish.rng) < 0.55f) {
      Vec3 across;
      across.x = fish.x > 0 ? -0.45f : 0.45f;
      across.y = next_range(fish.rng, 0.34f, 0.49f);
      across.z = next_range(fish.rng, -0.15f, 0.19f);
      if (is_free_point(layout, across, margin)) fish.target = across;
    }
  }
  // A low target also counts as inspecting: the floor spot at height 0.126 is under 0.23.
  fish.activity = inspecting || fish.target.y < 0.23f ? Activity::inspect : Activity::cruise;
  fish.timer = next_range(fish.rng, 4.0f, 8.8f);
}

void activity_bookkeeping(FishSchool& school, const ReefLayout& layout, int index, float dt) {
  Fish& fish = school.fish[index];
  fish.timer -= dt;
  if (fish.activity == Activity::hover) {
    if (fish.timer <= 0) choose_next_destination(school, layout, index);
    return;
  }
  // Reaching the target does not end feeding; only its timer does.
  const bool arrived = fish.activity != Activity::feeding && length(fish.target - position(fish)) < arrival_distance;
  if (fish.timer <= 0 || arrived) {
    fish.activity = Activity::hover;
    fish.timer = next_range(fish.rng, 0.55f, 2.1f);
  }
}

}  // namespace tidemere
