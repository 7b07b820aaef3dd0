/*
 * Fills a habitat with animals one slot at a time and keeps some kinds beside the clock.
 * place_animals asks place_one for the next animal, passes it to apply_keep_out and then appends
 * it. place_one reads the animals already in the list to choose a species, count those of the same
 * model and look for room, so the order of appending matters. Spots are worked out in layout
 * coordinates from a corner and stored relative to the centre. update_keep_out stores the clock
 * rectangle that apply_keep_out later reads, for animals present then and for those added
 * afterwards.
 */
#include "life/habitat_placement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "life/habitat_tables.h"
#include "life/random_stream.h"
#include "platform/error.h"

namespace tidemere {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float layout_half_width = 350.0f;
constexpr float layout_half_height = 197.0f;

bool avoids_clock(uint32_t kind) {
  switch (kind) {
    case 5: case 6: case 11: case 13: case 14: case 16: case 17: case 18: return true;
    default: return false;
  }
}

int uses_of(const HabitatLife& life, uint64_t model) {
  int n = 0;
  for (const HabitatAnimal& a : life.animals) n += a.model == model ? 1 : 0;
  return n;
}

// Picks the roster entry for slot m of habitat h. The switch is the rule for older packs, the
// table replaces its result for version 2, and two exceptions follow. The roster must not be
// empty, because the first line divides by its length.
int species_slot(const HabitatLife& life, int h, int m) {
  const int roster_length = static_cast<int>(life.pack.roster.size());
  int b = m % roster_length;
  switch (h) {
    // Entry 0 goes to slots 0, 6, 13, 20 and 27, entry 1 to the rest.
    case 0: case 3: b = (m == 0 || m % 7 == 6) ? 0 : 1; break;
    case 1: b = m % 6 == 1 ? 1 : 0; break;
    case 2: b = m == 0 ? 0 : m % 6 == 2 ? 2 : 1; break;
    case 4: b = m == 0 ? 0 : m % 7 == 1 ? 1 : 2; break;
    default: break;
  }
  if (life.pack.version2) b = habitat_species_table[h][m % 10];
  // From the fourth use on, entry 0 gives way to entry 1. The sands_kind7_rows table has three
  // spots, so a fourth animal of kind 7 would land on the last one again.
  if (h == 3 && b == 0 && uses_of(life, life.pack.roster[0]) >= 3) b = 1;
  // Row 4 of the species table stops at entry 4, so a six-entry roster gets its last species here,
  // in slots 5, 15 and 25.
  if (h == 4 && roster_length == 6 && m % 10 == 5) b = 5;
  // Older or smaller packs than the tables expect still stay inside the roster.
  return std::min(b, roster_length - 1);
}

// The free spot near a secondary species' home row farthest from the others.
void search_free_spot(const HabitatLife& life, const PlacementRow& row, bool wide, float size, uint32_t& rng,
                      float& x, float& y, float& z, int tries = 14, float reach_share = 0.4f,
                      bool stop_when_clear = true) {
  float best = -1.0f;
  for (int j = 0; j < tries; ++j) {
    float cx = row.x + (2.0f * next_unit(rng) - 1.0f) * (wide ? 88.0f : 172.0f);
    cx = std::max(std::min(cx, 640.0f), 60.0f);
    float cy = row.y + (2.0f * next_unit(rng) - 1.0f) * (wide ? 9.0f : 74.0f);
    cy = std::max(std::min(cy, 370.0f), 48.0f);
    const float cz = row.z + (wide ? 9.0f * next_unit(rng) - 4.0f : 128.0f * next_unit(rng) - 104.0f);
    // Clearance is the gap to the nearest animal across x and y, less a share of both body
    // lengths; depth is ignored. With no animals it stays at 1000 and the first try wins.
    float clear = 1000.0f;
    for (const HabitatAnimal& a : life.animals) {
      const float reach = reach_share * (model_info(life, a.model).length * a.scale + size);
      clear = std::min(clear, std::hypot(cx - layout_half_width - a.home.x, cy - layout_half_height - a.home.y) - reach);
    }
    // The first candidate is taken whatever its clearance, so x, y and z are set even when all
    // tries overlap another animal by more than the starting value of -1.
    if (j == 0 || clear > best) {
      x = cx;
      y = cy;
      z = cz;
      best = clear;
    }
    if (stop_when_clear && clear > size * 0.5f) break;
  }
}

HabitatAnimal place_one(const HabitatLife& life) {
  const int h = life.pack.habitat_index;
  const int m = static_cast<int>(life.animals.size());
  const int base = habitat_secondary_base[h];
  // The seed depends on habitat and slot alone, so refilling a slot starts from the same random
  // stream. The arithmetic is unsigned and wraps on purpose-sized constants without undefined
  // behaviour.
  uint32_t rng = static_cast<uint32_t>(h) * 3281u - static_cast<uint32_t>(m) * 1640531535u - 1640504352u;
  if (rng == 0) rng = 1;

  const int b = species_slot(life, h, m);
  HabitatAnimal animal;
  animal.model = life.pack.roster[b];
  const HabitatModelInfo info = model_info(life, animal.model);
  const uint32_t kind = info.kind;
  float base_heading = 0.0f;

  // These are fallback values that the cases below may replace. The draws happen even when
  // replaced, and adding, removing or reordering one changes all later values of the animal, down
  // to its tempo and phase.
  float x = 85.0f + 529.0f * next_unit(rng);
  float y = 102.0f + 158.0f * next_unit(rng);
  float z = -160.0f + 208.0f * next_unit(rng);
  float size = m == 0 ? 143.0f : 25.0f + 41.0f * next_unit(rng);
  // Counts earlier animals of the same model, so 0 means the first; it serves as the index into
  // the fixed spot tables.
  const int same = uses_of(life, animal.model);

  auto take = [&](const PlacementRow& r, bool with_size) {
    x = r.x;
    y = r.y;
    z = r.z;
    if (with_size) size = r.size;
  };

  switch (h) {
    case 0:
      y = b == 0 ? 68.0f + 47.0f * next_unit(rng) : 150.0f + 99.0f * next_unit(rng);
      if (m == 0) x = 490.0f;
      break;
    case 1:
      if (kind == 5) {
        // Snails climb one stem in a line, each a step above the last. Counting
        // the steps by snails already placed (rather than by every sixth slot)
        // keeps two snails from taking the same spot.
        const int q = same;
        // The third snail has q = 2 and lands at x 81, y 133. Smaller y is higher up.
        take({57.0f + 12.0f * q, 165.0f - 16.0f * q, 108.0f, 32.0f}, true);
      } else if (m == 0) {
        take({285, 184, 68, 0}, false);
      }
      break;
    case 2:
      if (kind == 5 || kind == 6) {
        // The last row repeats once a table runs out: a fifth animal of kind 5 gets the fourth
        // spot. Odd counts face the other way.
        take(kind == 5 ? row_or_last(rapids_kind5_rows, same) : row_or_last(rapids_kind6_rows, same), true);
        if (same % 2 == 1) base_heading = pi;
      } else {
        x = 260.0f + 370.0f * next_unit(rng);
        y = 100.0f + 111.0f * next_unit(rng);
        z = -60.0f + 154.0f * next_unit(rng);
      }
      break;
    case 3:
      if (kind == 7) {
        take(row_or_last(sands_kind7_rows, same), true);
        if (same != 0) base_heading = pi;
      } else {
        y = 54.0f + 91.0f * next_unit(rng);
      }
      break;
    case 4:
      if (kind == 11) {
        take(kelp_kind11_rows[same % 3], false);
        size = 51.0f;
      } else if (m == 0) {
        take({195, 216, 90, 163}, true);
      } else {
        x = 71.0f + 344.0f * next_unit(rng);
        y = 88.0f + 173.0f * next_unit(rng);
      }
      break;
    case 5:
      if (m == 0) take({389, 251, 88, 213}, true);
      else if (m == 1) take({204, 113, 44, 151}, true);
      else size = 24.0f + 39.0f * next_unit(rng);
      break;
    default: break;
  }

  // Entries from base on ignore the position chosen above and start from a home row. In habitat 2
  // the base is 3, so entry 4 reads row 2 * 2 + 1 = 5, at x 498, y 274. The cap keeps larger
  // rosters inside the table.
  if (b >= base) {
    const int secondary = std::min(2 * h + (b - base), static_cast<int>(habitat_secondary_rows.size()) - 1);
    const PlacementRow& row = kind == 18 ? kind18_row : habitat_secondary_rows[secondary];
    take(row, false);
    size = row.size * (0.9f + 0.18f * next_unit(rng));
    if (h == 4 && (kind == 14 || kind == 18)) {
      const PlacementRow& spot = kind == 14 ? kelp_kind14_rows[same % 3] : kelp_kind18_rows[same % 3];
      take(spot, false);
      if (same != 0) size *= 0.54f + 0.3f * next_unit(rng);
      // Past the three spots the rows would repeat and stack animals on one
      // another; later ones look for room around the spot instead.
      if (same >= 3) search_free_spot(life, {spot.x, spot.y, spot.z, size}, false, size, rng, x, y, z, 40, 0.55f, false);
    } else if (h == 2 && kind == 16) {
      // The first one keeps the home row taken above. The second reads row 0 and is turned round,
      // the third reads row 1 unturned, and later ones repeat row 1 with alternating headings.
      if (same != 0) {
        take(row_or_last(rapids_kind16_rows, same - 1), true);
        base_heading = same % 2 == 1 ? pi : 0.0f;
      }
    } else if (same != 0) {
      // These kinds search a band that is broad in x but shallow in y and z, so they stay near the
      // height of their home row.
      const bool wide = kind == 13 || kind == 14 || kind == 16 || kind == 17 || kind == 18;
      size *= 0.54f + 0.3f * next_unit(rng);
      search_free_spot(life, row, wide, size, rng, x, y, z);
    }
  }

  // In the left half, animals of kind 1 are pushed back by an amount that grows with their size:
  // at size 50 they lie no nearer than z = -54.
  if (h == 0 && kind == 1 && x < layout_half_width) z = std::min(z, -0.52f * size - 28.0f);

  animal.home = {x - layout_half_width, y - layout_half_height, z};
  animal.position = animal.home;
  // Makes info.length * scale equal to the chosen size, the product used elsewhere as the body
  // length.
  animal.scale = size / info.length;
  animal.tempo = 0.78f + 0.41f * next_unit(rng);
  animal.phase = m == 0 ? 0.43f : 2.0f * pi * next_unit(rng);
  animal.base_heading = base_heading;
  // For kind 1 a phase in the upper half of the circle turns the animal round. The first animal's
  // phase of 0.43 has a positive sine, so it keeps the base heading.
  animal.heading = kind == 1 && std::sin(animal.phase) < 0 ? pi : base_heading;
  return animal;
}

}  // namespace

HabitatModelInfo model_info(const HabitatLife& life, uint64_t model) {
  if (model < life.pack.models.size()) return life.pack.models[model];
  return HabitatModelInfo{};
}

// Can be run repeatedly on one animal: the test uses the position without the earlier shift, and
// just the difference between old and new shift is applied. A zero width means no rectangle is
// stored and leaves the animal alone.
void apply_keep_out(const HabitatLife& life, HabitatAnimal& a) {
  if (life.keep_width == 0.0f) return;
  const HabitatModelInfo info = model_info(life, a.model);
  if (!avoids_clock(info.kind)) return;
  // The rectangle is widened by part of the animal's scaled size plus a fixed margin, so comparing
  // its centre is enough.
  const float vertical = (info.height * 0.62f + info.length * 0.04f) * a.scale + 13.0f;
  const float horizontal = info.length * 0.62f * a.scale + 29.0f;
  float shift = 0.0f;
  if (a.home.y > life.keep_bottom - vertical && a.home.y < life.keep_bottom + life.keep_height + vertical) {
    const float p = a.home.x - a.keep_out_shift;
    const float lo = life.keep_left - horizontal;
    const float hi = life.keep_left + life.keep_width + horizontal;
    // Moves to the nearer edge, or right on a tie. With lo = -110, hi = 110 and p = -20, the left
    // edge is 90 away and the right 130, so the shift is -90.
    if (lo < p && p < hi) shift = hi - p > p - lo ? lo - p : hi - p;
  }
  const float d = shift - a.keep_out_shift;
  a.keep_out_shift = shift;
  // Home, position and target move together, so a motion under way keeps its shape.
  a.home.x += d;
  a.position.x += d;
  a.target.x += d;
}

void place_animals(HabitatLife& life, int population) {
  const int h = life.pack.habitat_index;
  // The habitat index is used unchecked in the tables and the roster length as a divisor further
  // down, so both are settled here.
  if (h < 0 || h >= static_cast<int>(habitat_secondary_base.size()) || life.pack.roster.empty()) return;
  const size_t n = static_cast<size_t>(std::clamp(population, 1, 28));
  // Shrinking drops the latest slots; the animals that stay keep their state.
  if (life.animals.size() > n) life.animals.resize(n);
  life.animals.reserve(28);
  while (life.animals.size() < n) {
    HabitatAnimal a = place_one(life);
    apply_keep_out(life, a);
    life.animals.push_back(a);
  }
}

void update_keep_out(HabitatLife& life, float aspect, const ClockRect& rect) {
  // The aspect is the sole trigger: a different rect at the same aspect has no effect.
  if (life.pack.habitat_index < 0 || aspect == life.keep_aspect) return;
  life.keep_aspect = aspect;
  // Turns frame fractions into centred units, as frame_to_habitat does. At aspect 1.5, left 0.4
  // and width 0.2 give a left edge of -59.1 and a width of 118.2. keep_bottom holds the smaller y,
  // and the height extends from there.
  life.keep_left = (rect.left - 0.5f) * aspect * 394.0f;
  life.keep_bottom = (rect.top - 0.5f) * 394.0f;
  life.keep_width = aspect * 394.0f * rect.width;
  life.keep_height = 394.0f * rect.height;
  for (HabitatAnimal& a : life.animals) apply_keep_out(life, a);
}

void pose_specimen(HabitatLife& life, int index, float heading) {
  if (index == -1) {
    life.animals.clear();
    return;
  }
  if (index < -1 || index >= static_cast<int>(life.pack.roster.size())) fail("Invalid biome specimen for capture");
  // An existing first animal is reused, so fields not assigned below, such as its home and phase,
  // keep their values.
  life.animals.resize(1);
  HabitatAnimal& a = life.animals[0];
  a.model = life.pack.roster[index];
  a.position = {0.0f, 0.0f, 155.0f};
  a.drift = 0.0f;
  a.sway = 0.0f;
  a.heading = heading;
  // Gives any specimen a body length of 220, whatever the model's own size.
  a.scale = 220.0f / model_info(life, a.model).length;
}

}  // namespace tidemere
