/*
 * Counts triangles from index counts, without drawing anything. layout_triangles fills one figure
 * per part of a reef frame, taking the fish from the heaviest kind and the clock from the busiest
 * minute, so both are upper bounds. habitat_triangles works from ready-made counts per model
 * instead.
 */
#include "tools/asset_gen/triangle_budget.h"

#include <algorithm>
#include <map>

#include "life/time_bubbles.h"

namespace tidemere::asset_gen {

namespace {

bool is_fish_kind(uint32_t kind) { return kind == 1 || kind >= 30; }

}  // namespace

size_t batch_triangles(const ContentBatch& batch, bool coarse) {
  // A batch without coarse indices counts with its full mesh even when coarse is asked for.
  return (coarse && !batch.coarse_indices.empty() ? batch.coarse_indices.size() : batch.mesh.indices.size()) / 3;
}

size_t heaviest_fish_triangles(const AquariumContent& content, bool coarse) {
  // A kind may be spread over several batches, so these are summed before the largest is taken; no
  // fish at all gives 0.
  std::map<uint32_t, size_t> per_kind;
  for (const ContentBatch& b : content.batches)
    if (is_fish_kind(b.kind)) per_kind[b.kind] += batch_triangles(b, coarse);
  size_t most = 0;
  for (const auto& [kind, count] : per_kind) most = std::max(most, count);
  return most;
}

size_t clock_triangles() {
  size_t bubbles = 0;
  // Tries all 1440 minutes of the day. With 10 bubbles at the fullest minute the result is 4 + 20
  // = 24.
  for (int minute = 0; minute < 24 * 60; ++minute) bubbles = std::max(bubbles, build_time_bubbles(minute).size());
  return 2 * 2 + 2 * bubbles;
}

PassTriangles layout_triangles(const AquariumContent& content, int layout, int fish_count, size_t floor_tiles,
                               bool coarse) {
  PassTriangles t;
  for (const ContentBatch& b : content.batches)
    if (b.kind == 3) t.floor += batch_triangles(b, coarse) * floor_tiles;
  // at() throws for a layout or batch index out of range; a negative layout becomes a huge index
  // and throws too.
  for (const ReefModule& m : content.layouts.at(static_cast<size_t>(layout)).modules)
    t.modules += batch_triangles(content.batches.at(m.batch), coarse);
  t.fish = heaviest_fish_triangles(content, coarse) * static_cast<size_t>(std::max(0, fish_count));
  t.clock = clock_triangles();
  return t;
}

HabitatPassTriangles habitat_triangles(std::span<const HabitatModelTriangles> models,
                                       std::span<const uint64_t> animal_models) {
  auto scenery = [](uint32_t k) { return k == 0 || k == 2 || k == 3 || k == 4 || k == 10 || k == 12; };
  // Of the scenery kinds, 10 and 12 cast nothing; 8, 9, 15 and 19 matter only for animal models.
  auto casts = [](uint32_t k) { return k != 8 && k != 9 && k != 10 && k != 12 && k != 15 && k != 19; };
  HabitatPassTriangles t;
  for (const HabitatModelTriangles& m : models) {
    if (!scenery(m.kind)) continue;
    t.scenery += m.triangles;
    if (casts(m.kind)) t.cast += m.triangles;
  }
  for (uint64_t a : animal_models) {
    // Every entry must be a valid position in models. A model placed twice counts twice.
    const HabitatModelTriangles& m = models[static_cast<size_t>(a)];
    t.animals += m.triangles;
    if (casts(m.kind)) t.cast += m.triangles;
  }
  return t;
}

}  // namespace tidemere::asset_gen
