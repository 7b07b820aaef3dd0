// The generated habitats seen with their animals where placement puts them:
// every animal that lives on the bed rests on it (its lowest point neither
// hangs in the water nor sinks into the ground), climbers touch what they
// climb, and no two animals that hold their place share the same space.
#include <gtest/gtest.h>

#include "clock/clock_pack.h"
#include "life/clock_placement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "habitat/biome_pack.h"
#include "habitat/habitat_pose.h"
#include "life/habitat_placement.h"

namespace tidemere {
namespace {

const std::filesystem::path habitat_folder = std::filesystem::path(TIDEMERE_BIN_DIR) / "assets/aquarium/biomes";

struct Triangle {
  Vec3 a, b, c;
};

struct Pack {
  HabitatLife life;
  std::vector<std::vector<std::array<float, 3>>> points;  // per model, model units
  std::vector<Triangle> ground;                           // bed, rocks and standing scenery, drawing space
};

Pack read_pack(int habitat) {
  Pack pack;
  std::vector<uint32_t> kinds;
  std::vector<float> depths;
  BiomeSinks sinks;
  sinks.vertices = [&](BiomeModelData& m) {
    kinds.push_back(m.kind);
    depths.push_back(m.depth);
    pack.life.pack.models.push_back({m.kind, m.length, m.height});
    std::vector<std::array<float, 3>> pts(m.vertex_count);
    for (uint32_t v = 0; v < m.vertex_count; ++v) {
      HabitatVertex vertex;
      std::memcpy(&vertex, m.vertices.data() + size_t(v) * biome_vertex_size, biome_vertex_size);
      pts[v] = vertex.position;
    }
    pack.points.push_back(std::move(pts));
  };
  sinks.indices = [&](BiomeModelData& m) {
    const uint32_t kind = kinds.back();
    if (kind != 0 && kind != 3 && kind != 4) return;
    const auto& pts = pack.points.back();
    const float depth = depths.back();
    auto at = [&](uint32_t i) { return Vec3{pts[i][0], pts[i][1], pts[i][2] + depth}; };
    for (uint32_t t = 0; t + 2 < m.index_count; t += 3) {
      uint32_t i[3];
      std::memcpy(i, m.indices.data() + size_t(t) * 4, 12);
      pack.ground.push_back({at(i[0]), at(i[1]), at(i[2])});
    }
  };
  sinks.texture = [](BiomeModelData&) {};
  InputStream in = InputStream::open_file(habitat_folder / biome_file_name(habitat));
  const BiomePackInfo info = read_biome_pack(in, habitat, sinks);
  pack.life.pack.habitat_index = habitat;
  pack.life.pack.version2 = info.version.version_2_or_later();
  pack.life.pack.roster = info.roster;
  return pack;
}

// Heights of the ground surfaces straight above or below (x, z).
std::vector<float> ground_heights(const Pack& pack, float x, float z) {
  std::vector<float> heights;
  for (const Triangle& t : pack.ground) {
    const float d = (t.b.x - t.a.x) * (t.c.z - t.a.z) - (t.c.x - t.a.x) * (t.b.z - t.a.z);
    if (std::fabs(d) < 1e-6f) continue;  // an upright sheet has no height to stand on
    const float s = ((x - t.a.x) * (t.c.z - t.a.z) - (t.c.x - t.a.x) * (z - t.a.z)) / d;
    const float r = ((t.b.x - t.a.x) * (z - t.a.z) - (x - t.a.x) * (t.b.z - t.a.z)) / d;
    if (s < -1e-4f || r < -1e-4f || s + r > 1 + 1e-4f) continue;
    heights.push_back(t.a.y + s * (t.b.y - t.a.y) + r * (t.c.y - t.a.y));
  }
  return heights;
}

float distance_to_triangle(Vec3 p, const Triangle& t) {
  // Closest point on the triangle (Ericson's region test).
  const Vec3 ab = t.b - t.a, ac = t.c - t.a, ap = p - t.a;
  auto dot = [](Vec3 u, Vec3 v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
  const float d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return length(ap);
  const Vec3 bp = p - t.b;
  const float d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return length(bp);
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return length(p - (t.a + ab * (d1 / (d1 - d3))));
  const Vec3 cp = p - t.c;
  const float d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return length(cp);
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return length(p - (t.a + ac * (d2 / (d2 - d6))));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
    return length(p - (t.b + (t.c - t.b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)))));
  const float denom = 1 / (va + vb + vc);
  return length(p - (t.a + ab * (vb * denom) + ac * (vc * denom)));
}

struct Posed {
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  Vec3 lowest{0, 1e9f, 0};
  std::vector<Vec3> points;
};

Posed pose(const Pack& pack, const HabitatAnimal& a) {
  Posed p;
  const uint32_t kind = pack.life.pack.models[a.model].kind;
  for (const auto& m : pack.points[a.model]) {
    const Vec3 w = rest_pose(kind, m, a);
    p.points.push_back(w);
    p.lo = {std::min(p.lo.x, w.x), std::min(p.lo.y, w.y), std::min(p.lo.z, w.z)};
    p.hi = {std::max(p.hi.x, w.x), std::max(p.hi.y, w.y), std::max(p.hi.z, w.z)};
    if (w.y < p.lowest.y) p.lowest = w;
  }
  return p;
}

bool is_swimmer(uint32_t kind) { return kind == 1 || kind == 8 || kind == 9 || kind == 15 || kind == 19; }

enum class Rests { OnBed, Clinging };
struct Dweller {
  int habitat;
  uint32_t kind;
  Rests rests;
};
// The species that live on the bed or cling to scenery, by habitat.
const Dweller dwellers[] = {
    {0, 11, Rests::OnBed},     // shrimps on the leaf litter
    {1, 5, Rests::Clinging},   // ramshorn snails on the lily stems
    {3, 7, Rests::OnBed},      // rays on the sand
    {3, 14, Rests::OnBed},     // crabs on the sand
    {4, 11, Rests::Clinging},  // kelp snails on the stipes
    {4, 14, Rests::Clinging},  // kelp crabs on the stipes
    {4, 18, Rests::Clinging},  // seahorses holding a stipe
};

constexpr float rest_tolerance = 6.0f;  // habitat units, about a pixel and a half at 720 lines

TEST(HabitatPlacementFit, BedDwellersRestOnTheBedAndClimbersTouchTheirHold) {
  for (const Dweller& d : dwellers) {
    Pack pack = read_pack(d.habitat);
    place_animals(pack.life, 28);
    // As the program shows them: clear of the clock at the standard aspect.
    constexpr float aspect = 16.0f / 9.0f;
    update_keep_out(pack.life, aspect, clock_rect_for(6 + d.habitat, aspect, float(clock_face_width), 448.0f));
    const HabitatLife& life = pack.life;
    int seen = 0;
    for (size_t i = 0; i < pack.life.animals.size(); ++i) {
      const HabitatAnimal& a = pack.life.animals[i];
      if (pack.life.pack.models[a.model].kind != d.kind) continue;
      ++seen;
      SCOPED_TRACE(testing::Message() << biome_file_name(d.habitat) << " kind " << d.kind << " animal " << i
                                      << " at " << a.home.x << ", " << a.home.y << ", " << a.home.z);
      const Posed p = pose(pack, a);
      // Over the clock's width and above its lower edge an animal swims
      // free: nothing may be raised there in front of the clock.
      const bool before_clock = p.lowest.x > life.keep_left && p.lowest.x < life.keep_left + life.keep_width &&
                                p.lowest.y > -(life.keep_bottom + life.keep_height);
      if (d.rests == Rests::OnBed && before_clock) {
        for (float h : ground_heights(pack, p.lowest.x, p.lowest.z)) EXPECT_LT(h, -(life.keep_bottom + life.keep_height));
        continue;
      }
      if (d.rests == Rests::OnBed) {
        const std::vector<float> heights = ground_heights(pack, p.lowest.x, p.lowest.z);
        float gap = 1e9f;
        for (float h : heights) gap = std::min(gap, std::fabs(p.lowest.y - h));
        EXPECT_LT(gap, rest_tolerance) << "lowest point " << p.lowest.y;
        // Nothing of the ground may stand above the animal's lowest point
        // right there (it would be buried).
        for (float h : heights) EXPECT_LT(h, p.lowest.y + rest_tolerance);
      } else {
        // Only ground near the animal's box can be within reach.
        std::vector<const Triangle*> near;
        for (const Triangle& t : pack.ground) {
          const float r = rest_tolerance;
          auto outside = [&](float a, float b, float c, float lo, float hi) {
            return std::max({a, b, c}) < lo - r || std::min({a, b, c}) > hi + r;
          };
          if (!outside(t.a.x, t.b.x, t.c.x, p.lo.x, p.hi.x) && !outside(t.a.y, t.b.y, t.c.y, p.lo.y, p.hi.y) &&
              !outside(t.a.z, t.b.z, t.c.z, p.lo.z, p.hi.z))
            near.push_back(&t);
        }
        float nearest = 1e9f;
        for (const Vec3& v : p.points)
          for (const Triangle* t : near) nearest = std::min(nearest, distance_to_triangle(v, *t));
        EXPECT_LT(nearest, rest_tolerance);
      }
    }
    EXPECT_GT(seen, 0) << biome_file_name(d.habitat) << " kind " << d.kind;
  }
}

TEST(HabitatPlacementFit, AnimalsThatHoldTheirPlaceDoNotOverlap) {
  for (int h = 0; h < habitat_count; ++h) {
    Pack pack = read_pack(h);
    place_animals(pack.life, 28);
    std::vector<Posed> posed;
    std::vector<size_t> which;
    for (size_t i = 0; i < pack.life.animals.size(); ++i) {
      if (is_swimmer(pack.life.pack.models[pack.life.animals[i].model].kind)) continue;
      posed.push_back(pose(pack, pack.life.animals[i]));
      which.push_back(i);
    }
    for (size_t a = 0; a < posed.size(); ++a)
      for (size_t b = a + 1; b < posed.size(); ++b) {
        // Boxes shrunk to the body's core: legs and fins may cross, bodies may not.
        auto core = [](const Posed& p, float f) {
          const Vec3 c = (p.lo + p.hi) * 0.5f, e = (p.hi - p.lo) * (0.5f * f);
          return std::pair{c - e, c + e};
        };
        const auto [alo, ahi] = core(posed[a], 0.7f);
        const auto [blo, bhi] = core(posed[b], 0.7f);
        const bool overlap = alo.x < bhi.x && blo.x < ahi.x && alo.y < bhi.y && blo.y < ahi.y && alo.z < bhi.z &&
                             blo.z < ahi.z;
        auto kind = [&](size_t i) { return pack.life.pack.models[pack.life.animals[i].model].kind; };
        EXPECT_FALSE(overlap) << biome_file_name(h) << " animals " << which[a] << " (kind " << kind(which[a]) << ") and "
                              << which[b] << " (kind " << kind(which[b]) << "): x "
                              << alo.x << ".." << ahi.x << " / " << blo.x << ".." << bhi.x << ", y " << alo.y << ".."
                              << ahi.y << " / " << blo.y << ".." << bhi.y << ", z " << alo.z << ".." << ahi.z << " / "
                              << blo.z << ".." << bhi.z;
      }
  }
}

}  // namespace
}  // namespace tidemere
