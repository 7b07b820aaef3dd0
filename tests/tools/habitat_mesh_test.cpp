// The coarse lists the habitat generator makes over a model's own grids.
#include <gtest/gtest.h>

#include <set>

#include "tools/habitat_gen/mesh.h"
#include "tools/habitat_gen/model.h"
#include "tools/habitat_gen/shapes.h"

namespace tidemere::habitat_gen {
namespace {

CoarsePoint plain(const HabitatVertex& v, float) { return {v.position[0], v.position[1], v.position[2]}; }

std::set<std::array<uint32_t, 3>> triangles(const std::vector<uint32_t>& indices) {
  std::set<std::array<uint32_t, 3>> out;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) out.insert({indices[i], indices[i + 1], indices[i + 2]});
  return out;
}

TEST(HabitatMesh, StraightTubeKeepsItsEndsAndBentTubeItsBend) {
  const std::vector<float> radii(9, 0.1f), weights(9, 0.0f);
  std::vector<V3> straight, bent;
  for (int i = 0; i <= 8; ++i) {
    straight.push_back({0.1f * float(i), 0, 0});
    bent.push_back({0.1f * float(i), i == 4 ? 0.2f : 0.0f, 0});
  }
  const Mesh a = tube(straight, radii, weights, 6), b = tube(bent, radii, weights, 6);
  const std::vector<std::vector<uint32_t>> lists_a = coarse_lists(a, {0.001f}, plain);
  const std::vector<std::vector<uint32_t>> lists_b = coarse_lists(b, {0.001f}, plain);
  ASSERT_EQ(lists_a.size(), 1u);
  EXPECT_EQ(lists_a[0].size(), 6u * 6);  // one span of six cells around, from the first ring to the last
  for (uint32_t i : lists_a[0]) EXPECT_TRUE(i < 7 || i >= 8 * 7) << i;
  ASSERT_EQ(lists_b.size(), 1u);
  std::set<uint32_t> rings;
  for (uint32_t i : lists_b[0]) rings.insert(i / 7);
  EXPECT_TRUE(rings.count(4)) << "the bend's ring stays";
  EXPECT_LT(lists_b[0].size(), b.indices.size());
}

TEST(HabitatMesh, SecondSideMirrorsTheFirstAndOtherTrianglesStay) {
  Mesh mesh = surface(8, 2, [](float s, float t) { return SurfacePoint{{s, t, 0}, s, t, 0}; });
  make_double_sided(mesh);
  const uint32_t loose = add_vertex(mesh, {2, 2, 0}, 0, 0, 0);
  add_triangle(mesh, 0, 1, loose);
  const std::vector<std::vector<uint32_t>> lists = coarse_lists(mesh, {0.01f}, plain);
  ASSERT_EQ(lists.size(), 1u);
  const std::vector<uint32_t>& list = lists[0];
  ASSERT_EQ(list.size() % 6, 3u);
  EXPECT_EQ(std::vector<uint32_t>(list.end() - 3, list.end()), (std::vector<uint32_t>{0, 1, loose}));
  const size_t half = (list.size() - 3) / 2;
  std::set<std::array<uint32_t, 3>> first = triangles({list.begin(), list.begin() + long(half)});
  for (const auto& t : triangles({list.begin() + long(half), list.end() - 3}))
    EXPECT_TRUE(first.count({t[0], t[2], t[1]})) << "unmatched second side";
  EXPECT_EQ(half, 6u * 2);  // the flat sheet is one column of cells on each of its two rows
}

TEST(HabitatMesh, RecordsThatNoLongerMatchGiveNoLists) {
  Mesh mesh = surface(4, 4, [](float s, float t) { return SurfacePoint{{s, t, 0}, s, t, 0}; });
  std::swap(mesh.indices[1], mesh.indices[2]);  // turned over without its record
  const std::vector<std::vector<uint32_t>> lists = coarse_lists(mesh, {0.01f, 0.1f}, plain);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_TRUE(lists[0].empty() && lists[1].empty());
  // Turned over whole, record and all, a mesh still gets its lists.
  Mesh fresh = surface(4, 4, [](float s, float t) { return SurfacePoint{{s, t, 0}, s, t, 0}; });
  flip_winding(fresh);
  EXPECT_FALSE(coarse_lists(fresh, {0.01f}, plain)[0].empty());
}

// Floaters and scenery keep their meshes; the swimming wave keeps a fish's
// tail rings where its weights bend it.
TEST(HabitatMesh, AnimalListsFollowTheirMotion) {
  Mesh body = surface(12, 4, [](float s, float a) {
    return SurfacePoint{{s - 0.5f, 0.1f * std::cos(6.2832f * a), 0.05f * std::sin(6.2832f * a)}, 0, 0, 1 - s};
  });
  EXPECT_TRUE(animal_coarse_lists(8, body).empty());
  EXPECT_TRUE(animal_coarse_lists(4, body).empty());
  const std::vector<BiomeCoarseMesh> fish = animal_coarse_lists(1, body);
  const std::vector<BiomeCoarseMesh> crawler = animal_coarse_lists(14, body);
  ASSERT_FALSE(crawler.empty());
  // The fish's wave reaches ten times as far as the crawler's twitch: its
  // finest list keeps more of the body than the crawler's does.
  EXPECT_GT(fish.empty() ? body.indices.size() : fish[0].indices.size(), crawler[0].indices.size());
  for (size_t i = 1; i < crawler.size(); ++i) EXPECT_LT(crawler[i].unit_pixels, crawler[i - 1].unit_pixels);
}

}  // namespace
}  // namespace tidemere::habitat_gen
