// Where the modules of the six reef layouts stand. Each row places one
// draw batch: position on the sand (x, z), lift above it, turn about the
// vertical axis, scale per axis and a tint. The model matrix of a row is
// scale x rotation about y x translation.
#pragma once

#include <array>
#include <cstdint>

namespace tidemere::asset_gen {

// Draw batch numbers of the reef modules (their kinds in reef_modules.h).
inline constexpr uint32_t batch_floor = 0;
inline constexpr uint32_t batch_brain = 1;
inline constexpr uint32_t batch_table = 2;
inline constexpr uint32_t batch_branching = 3;
inline constexpr uint32_t batch_staghorn = 4;
inline constexpr uint32_t batch_sea_fan = 5;
inline constexpr uint32_t batch_pillar = 6;
inline constexpr uint32_t batch_cup = 7;
inline constexpr uint32_t batch_leather = 8;  // its pigment is also every surface's tissue map
inline constexpr uint32_t batch_anemone = 9;  // fish come to inspect these
inline constexpr uint32_t batch_rock = 10;
inline constexpr uint32_t batch_rubble = 11;
inline constexpr uint32_t batch_sea_grass = 12;
inline constexpr uint32_t batch_sponge = 13;
inline constexpr uint32_t batch_kelp = 14;
// Further rocks, all of kind 17 (reef_rocks.h).
inline constexpr uint32_t batch_slab = 15;
inline constexpr uint32_t batch_pinnacle = 16;
inline constexpr uint32_t batch_cobbles = 17;
inline constexpr uint32_t reef_batch_count = 18;  // floor tile and the seventeen module batches

// Module kind of each batch above, in batch order.
inline constexpr std::array<uint32_t, reef_batch_count> reef_batch_kinds = {3,  10, 11, 12, 13, 14, 15, 16, 23,
                                                                           20, 17, 18, 19, 21, 22, 17, 17, 17};

struct Placement {
  uint32_t batch = 0;
  float x = 0, z = 0, lift = 0, turn = 0;
  float sx = 1, sy = 1, sz = 1;
  float r = 1, g = 1, b = 1;
};

struct LayoutPlan {
  const Placement* rows = nullptr;
  size_t count = 0;
};

// Coral garden: a low ridge of rock at the back (a boulder, a bedded slab
// and a pinnacle at its right end), coral heads before it, the anemone off
// to the left of a front row of rubble, stones and cup corals.
inline constexpr Placement layout_garden[] = {
    {batch_rock, -0.30f, -0.30f, 0, 0.3f, 1.7f, 1.6f, 1.3f, 0.96f, 0.93f, 0.9f},
    {batch_slab, 0.05f, -0.36f, 0, 0.3f, 1.3f, 1.5f, 1.2f, 1, 1, 1},
    {batch_pinnacle, 0.42f, -0.3f, 0, 2.6f, 1.35f, 1.05f, 1.3f, 1, 1, 1},
    {batch_table, -0.30f, -0.30f, 0.19f, 0.4f, 1.1f, 1.0f, 1.1f, 1, 1, 1},
    {batch_staghorn, 0.05f, -0.33f, 0.11f, 0.7f, 1.0f, 1.0f, 1.0f, 1, 0.97f, 0.95f},
    {batch_sea_fan, -0.47f, -0.40f, 0.1f, 0.2f, 1.2f, 1.2f, 1.2f, 1, 1, 1},
    {batch_sea_fan, 0.24f, -0.42f, 0.09f, -0.3f, 1.0f, 1.0f, 1.0f, 0.9f, 0.85f, 1.05f},
    {batch_brain, -0.17f, -0.06f, 0, 0.5f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_branching, 0.38f, -0.08f, 0, 1.1f, 1.1f, 1.1f, 1.1f, 1, 1, 1},
    {batch_pillar, 0.56f, -0.02f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_cup, 0.44f, 0.13f, 0, 0.9f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_leather, -0.45f, 0.0f, 0, 2.1f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_anemone, -0.28f, 0.13f, 0, 0.0f, 1.2f, 1.2f, 1.2f, 1, 1, 1},
    {batch_rubble, 0.06f, 0.15f, 0, 0.6f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_cobbles, 0.22f, 0.06f, 0, 1.4f, 0.9f, 0.9f, 0.9f, 1, 1, 1},
    {batch_sea_grass, -0.58f, 0.15f, 0, 0.0f, 1.2f, 1.0f, 1.2f, 1, 1, 1},
    {batch_sponge, -0.6f, -0.18f, 0, 0.4f, 1.1f, 1.1f, 1.1f, 1, 1, 1},
    {batch_kelp, 0.62f, -0.40f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
};

// The arch: two leaning pinnacles under a bedded slab, a swim-through in
// the middle that frames the anemone.
inline constexpr Placement layout_arch[] = {
    {batch_pinnacle, -0.23f, -0.26f, 0, 0.0f, 1.3f, 1.0f, 1.2f, 1, 1, 1},
    {batch_pinnacle, 0.23f, -0.26f, 0, 3.14159f, 1.3f, 1.0f, 1.2f, 0.97f, 0.97f, 1.0f},
    {batch_slab, 0.0f, -0.26f, 0.25f, 0.05f, 2.1f, 0.8f, 1.05f, 1, 1, 1},
    {batch_brain, 0.07f, -0.26f, 0.3f, 0.0f, 0.8f, 0.8f, 0.8f, 1, 1, 1},
    {batch_staghorn, -0.2f, -0.26f, 0.3f, 1.0f, 0.8f, 0.8f, 0.8f, 1, 1, 1},
    {batch_sea_fan, -0.5f, -0.42f, 0, 0.3f, 1.1f, 1.1f, 1.1f, 1, 1, 1},
    {batch_sea_fan, 0.46f, -0.42f, 0, -0.25f, 1.0f, 1.1f, 1.0f, 1.05f, 0.9f, 0.95f},
    {batch_table, 0.5f, -0.1f, 0, 0.3f, 1.2f, 1.0f, 1.2f, 1, 1, 1},
    {batch_branching, -0.48f, -0.08f, 0, 2.2f, 1.0f, 1.0f, 1.0f, 0.95f, 1.0f, 1.05f},
    {batch_anemone, 0.0f, 0.02f, 0, 0.0f, 1.1f, 1.1f, 1.1f, 1, 1, 1},
    {batch_cup, 0.3f, 0.12f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_rubble, 0.52f, 0.14f, 0, 1.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_sea_grass, -0.46f, 0.15f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 0.95f, 1.0f, 0.85f},
    {batch_sponge, -0.63f, -0.32f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_pillar, 0.64f, -0.26f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_leather, 0.3f, -0.03f, 0, 0.5f, 0.9f, 0.9f, 0.9f, 1, 1, 1},
};

// Kelp ledge: a high shelf of bedded rock on a boulder on the left, a
// pinnacle behind it, kelp rising behind on the right, the anemone below
// the kelp.
inline constexpr Placement layout_ledge[] = {
    {batch_rock, -0.44f, -0.27f, 0, 0.6f, 1.9f, 1.6f, 1.5f, 0.92f, 0.9f, 0.86f},
    {batch_slab, -0.36f, -0.24f, 0.185f, 0.2f, 1.55f, 1.05f, 1.3f, 1, 1, 1},
    {batch_pinnacle, -0.15f, -0.4f, 0, 1.0f, 1.25f, 1.0f, 1.2f, 1, 1, 1},
    {batch_kelp, 0.35f, -0.36f, 0, 0.0f, 1.1f, 1.1f, 1.1f, 1, 1, 1},
    {batch_kelp, 0.52f, -0.25f, 0, 1.0f, 1.0f, 1.0f, 1.0f, 1.05f, 1.0f, 0.95f},
    {batch_kelp, 0.18f, -0.43f, 0, 2.0f, 1.15f, 1.15f, 1.15f, 1, 1, 1},
    {batch_sponge, -0.14f, -0.06f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_brain, -0.42f, -0.27f, 0.27f, 0.0f, 0.8f, 0.8f, 0.8f, 1, 1, 1},
    {batch_sea_fan, -0.6f, -0.08f, 0.02f, 0.9f, 0.9f, 0.9f, 0.9f, 1, 1, 1},
    {batch_rubble, 0.05f, 0.04f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_cobbles, 0.3f, 0.02f, 0, 1.4f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_anemone, 0.46f, 0.12f, 0, 0.0f, 1.1f, 1.1f, 1.1f, 1, 1, 1},
    {batch_sea_grass, 0.16f, 0.14f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1.05f, 1.0f, 0.82f},
    {batch_sea_grass, -0.32f, 0.14f, 0, 1.0f, 0.9f, 1.0f, 0.9f, 1, 1, 1},
    {batch_leather, -0.02f, -0.26f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_cup, 0.62f, -0.02f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
};

// Twin coral heads with a channel of open sand between them: a domed
// boulder on the left, a flat-topped mesa of bedded rock on the right.
inline constexpr Placement layout_twins[] = {
    {batch_rock, -0.4f, -0.2f, 0, 0.4f, 1.5f, 1.5f, 1.4f, 0.94f, 0.9f, 0.87f},
    {batch_brain, -0.42f, -0.2f, 0.19f, 0.0f, 0.9f, 0.9f, 0.9f, 1, 1, 1},
    {batch_branching, -0.27f, -0.04f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_pillar, -0.56f, -0.34f, 0, 0.0f, 1.1f, 1.1f, 1.1f, 1, 1, 1},
    {batch_leather, -0.53f, 0.03f, 0, 0.3f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_slab, 0.4f, -0.24f, 0, 1.7f, 1.2f, 2.2f, 1.15f, 1, 1, 1},
    {batch_table, 0.4f, -0.24f, 0.21f, 1.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_staghorn, 0.3f, -0.04f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_sea_fan, 0.56f, -0.42f, 0, -0.4f, 1.1f, 1.1f, 1.1f, 1, 1, 1},
    {batch_cup, 0.53f, 0.03f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_rubble, 0.0f, -0.3f, 0, 0.0f, 0.8f, 0.8f, 0.8f, 1, 1, 1},
    {batch_anemone, 0.02f, 0.06f, 0, 0.0f, 1.2f, 1.2f, 1.2f, 1, 1, 1},
    {batch_cobbles, 0.18f, 0.12f, 0, 0.7f, 0.8f, 0.8f, 0.8f, 1, 1, 1},
    {batch_sea_grass, -0.3f, 0.16f, 0, 0.0f, 0.8f, 1.0f, 0.8f, 1, 1, 1},
    {batch_kelp, -0.05f, -0.44f, 0, 0.0f, 0.9f, 0.9f, 0.9f, 1, 1, 1},
    {batch_sponge, 0.16f, -0.38f, 0, 0.0f, 0.9f, 0.9f, 0.9f, 1, 1, 1},
};

// The reef wall: rock along the back (boulders, a pinnacle standing at
// each end), corals in its ledges, sand in front with the anemone at its
// left end.
inline constexpr Placement layout_wall[] = {
    {batch_pinnacle, -0.55f, -0.38f, 0, 0.4f, 1.55f, 1.2f, 1.3f, 1, 1, 1},
    {batch_rock, -0.28f, -0.4f, 0, 1.0f, 1.3f, 2.6f, 1.0f, 0.96f, 0.92f, 0.88f},
    {batch_rock, 0.0f, -0.38f, 0, 2.0f, 1.3f, 2.0f, 1.0f, 0.9f, 0.9f, 0.9f},
    {batch_rock, 0.28f, -0.4f, 0, 3.0f, 1.3f, 2.4f, 1.0f, 0.95f, 0.93f, 0.9f},
    {batch_pinnacle, 0.55f, -0.38f, 0, 3.5f, 1.45f, 1.35f, 1.3f, 0.97f, 0.96f, 1.0f},
    {batch_sea_fan, -0.42f, -0.3f, 0.14f, 0.2f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_sea_fan, 0.14f, -0.3f, 0.18f, -0.2f, 1.0f, 1.0f, 1.0f, 1.3f, 0.75f, 0.45f},  // a red fan
    {batch_table, -0.15f, -0.3f, 0.22f, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_brain, 0.42f, -0.3f, 0.24f, 0.0f, 0.8f, 0.8f, 0.8f, 1, 1, 1},
    {batch_sponge, 0.6f, -0.2f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_pillar, -0.62f, -0.15f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_branching, 0.28f, -0.14f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_staghorn, -0.3f, -0.14f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_anemone, -0.44f, 0.12f, 0, 0.0f, 1.2f, 1.2f, 1.2f, 1, 1, 1},
    {batch_rubble, 0.3f, 0.11f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_leather, 0.08f, -0.1f, 0, 0.0f, 0.9f, 0.9f, 0.9f, 1, 1, 1},
    {batch_cup, -0.12f, 0.1f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_sea_grass, 0.12f, 0.15f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 0.92f, 1.0f, 0.9f},
};

// Sea grass meadow: low relief, one great table coral on a low slab, a
// rubble trail and scattered stones.
inline constexpr Placement layout_meadow[] = {
    {batch_sea_grass, -0.45f, -0.1f, 0, 0.0f, 1.4f, 1.1f, 1.4f, 1, 1, 1},
    {batch_sea_grass, -0.16f, 0.12f, 0, 1.0f, 1.2f, 1.0f, 1.2f, 1.06f, 1.0f, 0.8f},
    {batch_sea_grass, 0.2f, -0.2f, 0, 2.0f, 1.5f, 1.2f, 1.5f, 0.9f, 1.0f, 0.92f},
    {batch_sea_grass, 0.5f, 0.06f, 0, 3.0f, 1.3f, 1.0f, 1.3f, 1.04f, 0.97f, 0.82f},
    {batch_sea_grass, 0.0f, -0.39f, 0, 4.0f, 1.3f, 1.1f, 1.3f, 0.94f, 1.02f, 0.88f},
    {batch_sea_grass, -0.5f, -0.4f, 0, 5.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_slab, 0.3f, -0.33f, 0, 0.9f, 1.0f, 0.95f, 0.95f, 1, 1, 1},
    {batch_table, 0.3f, -0.33f, 0.08f, 0.6f, 1.5f, 1.5f, 1.5f, 1, 1, 1},
    {batch_brain, -0.25f, -0.26f, 0, 0.0f, 0.8f, 0.8f, 0.8f, 1, 1, 1},
    {batch_rubble, 0.05f, 0.02f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_rubble, -0.36f, 0.13f, 0, 2.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_cobbles, 0.6f, -0.3f, 0, 0.0f, 1.3f, 1.3f, 1.3f, 1, 1, 1},
    {batch_cobbles, 0.29f, 0.19f, 0, 2.3f, 0.75f, 0.75f, 0.75f, 0.97f, 0.95f, 0.92f},
    {batch_anemone, -0.44f, 0.12f, 0, 0.0f, 1.1f, 1.1f, 1.1f, 1, 1, 1},
    {batch_cup, -0.05f, -0.13f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_kelp, -0.63f, -0.3f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1, 1, 1},
    {batch_sponge, 0.58f, -0.05f, 0, 0.0f, 0.8f, 0.8f, 0.8f, 1, 1, 1},
};

inline constexpr std::array<LayoutPlan, 6> layout_plans = {{
    {layout_garden, std::size(layout_garden)},
    {layout_arch, std::size(layout_arch)},
    {layout_ledge, std::size(layout_ledge)},
    {layout_twins, std::size(layout_twins)},
    {layout_wall, std::size(layout_wall)},
    {layout_meadow, std::size(layout_meadow)},
}};

}  // namespace tidemere::asset_gen
