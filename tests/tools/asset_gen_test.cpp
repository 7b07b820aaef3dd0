// The generated aquarium pack: read back by the program's own reader,
// textures where the renderer binds them, fish and reef geometry the way
// the skinning, sway and avoidance expect it, and identical bytes each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "life/fish_school.h"
#include "render/asset_pack.h"
#include "render/frame.h"
#include "tools/asset_gen/aquarium_content.h"
#include "tools/asset_gen/caustics.h"
#include "tools/asset_gen/floor_tile.h"
#include "tools/asset_gen/pack_output.h"
#include "tools/asset_gen/reef_layouts.h"
#include "tools/asset_gen/reef_shapes.h"
#include "tools/asset_gen/triangle_budget.h"
#include "tools/habitat_gen/habitats.h"
#include "life/habitat_placement.h"

namespace tidemere::asset_gen {
namespace {

// Builds the aquarium content and its packed bytes once, then checks them from both sides: as the
// generator's own structures and as the program's reader returns them. The fixture's tests share
// both objects and only read them, so they can run in any order. Tests of geometry, layouts and
// shadows use the content directly, while others pass the packed bytes through read_asset_pack and
// compare the result with that content. The plain tests cover caustics, the floor tile, reef
// shapes, vertex packing and the habitat scenes without the shared content.
class AquariumAssets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    content_ = new AquariumContent(build_aquarium_content());
    // The pack is written from the content, so the content has to be built first.
    pack_ = new std::vector<uint8_t>(write_aquarium_pack(*content_));
  }
  static void TearDownTestSuite() {
    delete content_;
    delete pack_;
  }
  // at() throws for a number outside the list, so a wrong texture number fails the test instead of
  // reading stray memory.
  static const ContentTexture& texture(uint32_t i) { return content_->textures.at(i); }
  static AquariumContent* content_;
  static std::vector<uint8_t>* pack_;
};
AquariumContent* AquariumAssets::content_ = nullptr;
std::vector<uint8_t>* AquariumAssets::pack_ = nullptr;

// Holds only while the generator gives the same bytes on every run; a build whose pack is older
// than the generator's code fails here too.
TEST_F(AquariumAssets, BuiltFileEqualsAFreshGeneration) {
  std::ifstream file(std::string(TIDEMERE_BIN_DIR) + "/assets/aquarium/aquarium.tdp", std::ios::binary);
  ASSERT_TRUE(file.good());
  const std::vector<uint8_t> built((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Comparing inside EXPECT_TRUE keeps GoogleTest from printing the contents of both vectors; the
  // two sizes are the more useful hint.
  EXPECT_TRUE(built == *pack_) << "sizes " << built.size() << " and " << pack_->size();
}

TEST_F(AquariumAssets, ProgramReaderAcceptsThePack) {
  InputStream in = InputStream::from_memory(pack_->data(), pack_->size());
  uint32_t textures = 0;
  size_t vertex_bytes = 0, index_bytes = 0;
  AssetPackSinks sinks;
  sinks.texture = [&](uint32_t index, DecodedTexture& t) {
    // ASSERT leaves only this callback, not the test. The texture then goes uncounted, so the
    // comparison of counts below fails as well.
    ASSERT_LT(index, content_->textures.size());
    EXPECT_EQ(t.width, static_cast<uint32_t>(texture(index).image.width));
    EXPECT_EQ(t.height, static_cast<uint32_t>(texture(index).image.height));
    EXPECT_EQ(t.mip_count, full_mip_count(texture(index).image.width, texture(index).image.height));
    ++textures;
  };
  // The size is assigned, not added up, so the checks below expect the whole vertex buffer in one
  // call; the same goes for the indices.
  sinks.vertices = [&](std::vector<uint8_t>& v) { vertex_bytes = v.size(); };
  sinks.indices = [&](std::vector<uint8_t>& v) { index_bytes = v.size(); };
  const AssetPackTables tables = read_asset_pack(in, sinks);
  EXPECT_EQ(tables.header.version.version, 16u);
  EXPECT_EQ(textures, content_->textures.size());
  EXPECT_EQ(tables.batches.size(), content_->batches.size());
  size_t vertices = 0, indices = 0;
  for (const ContentBatch& b : content_->batches) {
    vertices += b.mesh.vertices.size();
    indices += b.mesh.indices.size();
  }
  // A packed vertex takes 36 bytes and an index 4, so a lone triangle with three vertices would
  // add 108 and 12 bytes.
  EXPECT_EQ(vertex_bytes, vertices * 36);
  EXPECT_EQ(index_bytes, indices * 4);
  for (int l = 0; l < reef_layout_count; ++l)
    EXPECT_EQ(tables.layouts[l].modules.size(), content_->layouts[l].modules.size());
}

TEST_F(AquariumAssets, RolesResolveToTheTexturesMeantForThem) {
  InputStream in = InputStream::from_memory(pack_->data(), pack_->size());
  // Empty sinks are enough here, since only the tables are needed to resolve the roles.
  const AssetPackTables tables = read_asset_pack(in, {});
  const PackTextureRoles roles =
      resolve_texture_roles(tables.header.version, tables.header.texture_count, tables.batches);
  // Each role resolves to a texture number; looking up the name the generator gave that texture
  // shows whether the number points at the intended image.
  const struct {
    uint32_t number;
    const char* name;
  } cases[] = {
      {roles.column_map, "column"},          {roles.ripple_map, "ripple"},
      {roles.grain_map, "grain"},            {roles.caustic_map, "caustic"},
      {roles.stone_map, "stone"},            {roles.detail_map, "detail"},
      {roles.grain_response, "grain_response"}, {roles.night_ripples, "night_ripples"},
      {roles.sand_plate, "sand_plate"},      {roles.sand_relief, "sand_relief"},
      {roles.bed_irradiance, "bed_irradiance"}, {roles.tissue_map, "batch8_kind23_pigment"},
  };
  for (const auto& c : cases) EXPECT_EQ(texture(c.number).name, c.name);
  // 1024 is eight cells of 128 texels, the grid that the border test below walks.
  EXPECT_EQ(texture(roles.bed_irradiance).image.width, 1024);
  EXPECT_EQ(texture(roles.bed_irradiance).image.height, 1024);
}

TEST_F(AquariumAssets, IrradianceCellBordersRepeatTheirOwnFrame) {
  // The atlas is found by counting back from the end of the list, so a texture added behind it
  // shifts this index.
  const Image& atlas = texture(static_cast<uint32_t>(content_->textures.size() - 7)).image;
  for (int frame : {0, 9, 36, 63}) {
    // A cell of 128 texels is 120 of content with a border of 4 on each side. Frame 9 is column 1,
    // row 1, so its content starts at (132, 132).
    const int ox = (frame % 8) * 128 + 4, oy = (frame / 8) * 128 + 4;
    for (int i = 0; i < 120; i += 7) {
      for (int b = 1; b <= 4; ++b) {
        // Left border copies the right edge of the content, top the bottom.
        EXPECT_EQ(atlas.get(ox - b, oy + i).x, atlas.get(ox + 120 - b, oy + i).x) << frame;
        EXPECT_EQ(atlas.get(ox + i, oy - b).y, atlas.get(ox + i, oy + 120 - b).y) << frame;
        // The right border continues with the left edge: for b = 1, texel ox + 120 must equal
        // texel ox. Filtering at a cell's edge then blends with the same frame and not with its
        // neighbour.
        EXPECT_EQ(atlas.get(ox + 119 + b, oy + i).x, atlas.get(ox + b - 1, oy + i).x) << frame;
      }
    }
  }
}

TEST(Caustics, FieldTilesAndLoops) {
  const CausticWaves waves{2.4f, 1.6f, 2.6f, 5.2f, 7, 0.34f, 4242};
  // The three fields differ only in the time argument: 0 and 1 must agree for the animation to
  // loop, while 0.5 must differ, or a field that never moves would pass.
  const CausticField start = caustic_field(waves, 24, 16, 0.0f, 2);
  const CausticField loop = caustic_field(waves, 24, 16, 1.0f, 2);
  const CausticField half = caustic_field(waves, 24, 16, 0.5f, 2);
  double mean = 0, change = 0;
  for (size_t i = 0; i < start.density.size(); ++i) {
    EXPECT_NEAR(start.density[i], loop.density[i], 1e-3f) << i;
    mean += start.density[i];
    change += std::fabs(start.density[i] - half.density[i]);
  }
  // Light is moved, never made: the mean irradiance stays 1.
  EXPECT_NEAR(mean / static_cast<double>(start.density.size()), 1.0, 1e-4);
  EXPECT_GT(change / static_cast<double>(start.density.size()), 0.05);
}

TEST(Caustics, IrradianceEncoding) {
  const struct {
    float change, stored;
  } cases[] = {{0, 128.0f / 255}, {1, 243.0f / 255}, {-1, 13.0f / 255}, {5, (128 + 115 * 1.1f) / 255}};
  // No change is stored as 128 and a change of 1 moves it by 115 steps, giving 243 or 13. A change
  // of 5 counts as 1.1: 128 + 126.5 = 254.5, just under full scale.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(encode_irradiance(c.change), c.stored) << c.change;
}

TEST_F(AquariumAssets, EveryFishKindHasBodyEyesAndFins) {
  for (uint32_t kind : {1u, 30u, 31u, 32u, 33u, 34u}) {
    int bodies = 0, eyes = 0, fins = 0;
    for (const ContentBatch& b : content_->batches) {
      // Sorts the batches of one kind by their material: blended ones are fins, opaque ones with a
      // first material value below 0.01 are eyes, and the rest are bodies. The blend test comes
      // first, so a fin can never be counted as an eye.
      if (b.kind != kind) continue;
      const auto box = mesh_bounds(b.mesh);
      float swing = 0;
      // Takes the largest motion.z in the batch: one marked vertex is enough for a fin to reach 1,
      // while a body or eye must have none above 0.
      for (const MeshVertex& v : b.mesh.vertices) swing = std::max(swing, v.motion.z);
      if (b.blended) {
        ++fins;
        EXPECT_GE(b.blended, 1u);
        EXPECT_LE(b.blended, 3u);
        EXPECT_GT(b.material[3], 0.5f);
        EXPECT_LE(box[0].x, -0.15f) << kind;  // the tail fin, bent by the last joint alone
        EXPECT_FLOAT_EQ(swing, 1.0f) << kind;  // paired fins marked for the swing
      } else if (b.material[0] < 0.01f) {
        ++eyes;
        EXPECT_GE(box[0].x, 0.038f) << kind;  // eyes sit in the rigid head
        EXPECT_EQ(swing, 0.0f);
      } else {
        ++bodies;
        EXPECT_GE(box[1].x, 0.08f) << kind;
        // The body ends at x = -0.12 and the fins reach -0.15 or beyond, so the tail points along
        // negative x and the head along positive x.
        EXPECT_NEAR(box[0].x, -0.12f, 0.003f) << kind;
        EXPECT_EQ(swing, 0.0f) << kind;  // no body vertex may swing like a fin
      }
    }
    // The counts matter because a kind without any batch would skip every check above.
    EXPECT_EQ(bodies, 1) << kind;
    EXPECT_EQ(eyes, 1) << kind;
    EXPECT_EQ(fins, 1) << kind;
  }
}

TEST_F(AquariumAssets, EveryVertexIsFinite) {
  // A single NaN (a power of a slightly negative sine, say) silently drops
  // triangles on the GPU and poisons the bounds the layouts are built from.
  for (size_t b = 0; b < content_->batches.size(); ++b) {
    size_t bad = 0;
    for (const MeshVertex& v : content_->batches[b].mesh.vertices) {
      const float values[] = {v.position.x, v.position.y, v.position.z, v.normal.x,  v.normal.y,  v.normal.z,
                              v.tangent.x,  v.tangent.y,  v.tangent.z,  v.tangent.w, v.uv.x,      v.uv.y,
                              v.colour.x,   v.colour.y,   v.colour.z,   v.colour.w,  v.motion.x,  v.motion.y,
                              v.motion.z,   v.motion.w};
      // Adds one for each value that is infinite or not a number, so a broken batch gives one
      // message with a count instead of one for every vertex.
      for (float x : values) bad += !std::isfinite(x);
    }
    EXPECT_EQ(bad, 0u) << "batch " << b;
  }
}

TEST_F(AquariumAssets, TrianglesFaceTheirNormals) {
  // Blended batches are drawn with back faces culled, so the winding must
  // agree with the normals the shading uses.
  for (size_t b = 0; b < content_->batches.size(); ++b) {
    const Mesh& m = content_->batches[b].mesh;
    ASSERT_FALSE(m.indices.empty()) << b;
    ASSERT_EQ(m.indices.size() % 3, 0u);
    size_t agree = 0, counted = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      ASSERT_LT(m.indices[t + 2], m.vertices.size());
      const MeshVertex &a = m.vertices[m.indices[t]], &c1 = m.vertices[m.indices[t + 1]], &c2 = m.vertices[m.indices[t + 2]];
      const Vec3 n = cross(c1.position - a.position, c2.position - a.position);
      // The cross product's length is twice the triangle's area; slivers this thin have no
      // dependable direction and are left out of both counts.
      if (length(n) < 1e-10f) continue;
      ++counted;
      // Adds 1 when the direction given by the winding lies on the same side as the sum of the
      // three vertex normals.
      agree += dot(n, a.normal + c1.normal + c2.normal) > 0;
    }
    // Of 1000 counted triangles at least 981 must agree. A batch with nothing but slivers fails
    // too, since 0 is not greater than 0.
    EXPECT_GT(static_cast<double>(agree), 0.98 * static_cast<double>(counted)) << "batch " << b;
  }
}

TEST_F(AquariumAssets, LayoutsAreDistinctAndTheirBoxesHoldTheGeometry) {
  std::set<std::vector<float>> seen;
  for (int l = 0; l < reef_layout_count; ++l) {
    const ReefLayout& layout = content_->layouts[l];
    ASSERT_GE(layout.modules.size(), 1u);
    ASSERT_LE(layout.modules.size(), 256u);
    std::vector<float> signature;
    for (const ReefModule& m : layout.modules) {
      ASSERT_LT(m.batch, content_->batches.size());
      const uint32_t kind = content_->batches[m.batch].kind;
      EXPECT_TRUE(kind >= 10 && kind <= 23) << l;
      Mat4 model;
      model.m = m.model;
      // The box is worked out again from the mesh and the module's matrix and compared exactly, so
      // a stored box has to be renewed whenever its mesh or matrix changes.
      const auto box = transformed_bounds(content_->batches[m.batch].mesh, model);
      EXPECT_EQ(m.box_min[0], box[0].x);
      EXPECT_EQ(m.box_max[1], box[1].y);
      EXPECT_EQ(m.box_max[2], box[1].z);
      EXPECT_GE(m.box_min[1], -1e-6f) << l;  // nothing reaches below the sand plane
      // The signature lists each module's batch and matrix elements 12 and 14 in module order; two
      // layouts count as the same only if all of these match.
      signature.insert(signature.end(), {static_cast<float>(m.batch), m.model[12], m.model[14]});
    }
    EXPECT_TRUE(seen.insert(signature).second) << "layout " << l << " repeats another";
  }
}

TEST_F(AquariumAssets, FishFindRoomToStartAndAnemonesToInspect) {
  // The school test below uses 0.13 times a fish's size as its margin, so this is the room for a
  // fish of size 0.66: about 0.086.
  const float margin = 0.13f * 0.66f;
  for (int l = 0; l < reef_layout_count; ++l) {
    const ReefLayout& layout = content_->layouts[l];
    // The first fish always starts here.
    EXPECT_TRUE(is_free_point(layout, {0.095f, 0.365f, 0.202f}, margin)) << l;
    int spots = 0;
    for (const ReefModule& m : layout.modules) {
      if (m.batch != batch_anemone) continue;
      // The spot lies above the anemone and in front of it: centred in x, 0.038 over the top of
      // its box and 0.055 past its largest z.
      const tidemere::Vec3 spot{0.5f * (m.box_min[0] + m.box_max[0]), m.box_max[1] + 0.038f, m.box_max[2] + 0.055f};
      // A spot counts only if it is within the limits in x and y and also clear of the modules;
      // each one that passes adds 1.
      spots += std::fabs(spot.x) <= 0.56f && spot.y <= 0.53f && is_free_point(layout, spot, margin);
    }
    EXPECT_GE(spots, 1) << "layout " << l << " has no anemone a fish can reach";
  }
}

TEST_F(AquariumAssets, AFullSchoolSpawnsAndSwimsClearOfTheReef) {
  for (int l = 0; l < reef_layout_count; ++l) {
    const ReefLayout& layout = content_->layouts[l];
    FishSchool school;
    populate(school, layout, l, 28);
    ASSERT_EQ(school.fish.size(), 28u);
    // Starts at 1 because fish 0 has the fixed starting point that the test above checks for every
    // layout.
    for (size_t i = 1; i < school.fish.size(); ++i) {
      const Fish& f = school.fish[i];
      EXPECT_TRUE(is_free_point(layout, {f.x, f.y, f.z}, 0.13f * f.size)) << "layout " << l << " fish " << i;
    }
    double clock = 0;
    // 1200 steps of 1/60 s are 20 seconds of swimming. The clock moves on after each step, so the
    // first one sees time 0.
    for (int step = 0; step < 1200; ++step, clock += 1.0 / 60) school_step(school, layout, 1.0f / 60, clock);
    for (size_t i = 0; i < school.fish.size(); ++i) {
      const Fish& f = school.fish[i];
      // Swimming fish are held to a looser rule than spawned ones: the margin is 0 instead of one
      // scaled by size, and a distance down to -0.02 is tolerated. Only the positions after the
      // last step are tested.
      for (const ReefModule& m : layout.modules)
        EXPECT_GT(clearance({f.x, f.y, f.z}, m, 0).distance, -0.02f) << "layout " << l << " fish " << i;
    }
  }
}

TEST_F(AquariumAssets, FloorShadowFallsOnlyWhereModulesStand) {
  for (int l = 0; l < reef_layout_count; ++l) {
    const ReefLayout& layout = content_->layouts[l];
    const Image& shadow = texture(layout.shadow_texture).image;
    // Maps a floor position to a texel: floor_x0 gives column 0, while floor_x1 itself would give
    // the width, one past the last column, so callers must stay inside the rectangle.
    auto at = [&](float x, float z) {
      const int tx = static_cast<int>((x - floor_x0) / (floor_x1 - floor_x0) * static_cast<float>(shadow.width));
      const int ty = static_cast<int>((z - floor_z0) / (floor_z1 - floor_z0) * static_cast<float>(shadow.height));
      return shadow.get(tx, ty).x;
    };
    // These two points near opposite corners must be fully lit in every layout, so no module's
    // shadow may reach them.
    EXPECT_FLOAT_EQ(at(1.15f, 0.6f), 1.0f) << l;
    EXPECT_FLOAT_EQ(at(-1.15f, -0.9f), 1.0f) << l;
    // Beyond the rectangle the sand counts as lit, so the whole border must
    // be lit for the floor of a wider view to continue without a seam.
    for (int x = 0; x < shadow.width; ++x) {
      ASSERT_FLOAT_EQ(shadow.get(x, 0).x, 1.0f) << l << " " << x;
      ASSERT_FLOAT_EQ(shadow.get(x, shadow.height - 1).x, 1.0f) << l << " " << x;
    }
    for (int y = 0; y < shadow.height; ++y) {
      ASSERT_FLOAT_EQ(shadow.get(0, y).x, 1.0f) << l << " " << y;
      ASSERT_FLOAT_EQ(shadow.get(shadow.width - 1, y).x, 1.0f) << l << " " << y;
    }
    for (const ReefModule& m : layout.modules) {
      const bool solid_rock = m.batch == batch_rock || m.batch == batch_slab || m.batch == batch_pinnacle;
      // Pieces whose box starts more than 0.01 above the sand are skipped, since they do not stand
      // on the floor there.
      if (!solid_rock || m.box_min[1] > 0.01f) continue;
      // Just beside the rock's foot, away from the light.
      const float x = 0.5f * (m.box_min[0] + m.box_max[0]), z = 0.5f * (m.box_min[2] + m.box_max[2]);
      // The sample is taken at the middle of the box's footprint, where at least 70 percent of the
      // light must be gone.
      EXPECT_LT(at(x, z), 0.3f) << l;
    }
  }
}

TEST_F(AquariumAssets, RocksComeInDistinctShapesAndEveryLayoutMixesThem) {
  // Height over the wider footprint side, and how many separate pieces
  // (vertex groups that share no triangle) make up the mesh.
  struct Shape {
    uint32_t batch;
    float height_over_width;
    size_t pieces;
  };
  // Joins the three vertices of each triangle into one group and counts the groups left. Triangles
  // (0,1,2) and (3,4,5) make two pieces, while (0,1,2) and (2,3,4) make one because they share
  // vertex 2. Vertices are matched by index, not by position.
  auto pieces = [](const Mesh& m) {
    std::vector<uint32_t> root(m.vertices.size());
    for (uint32_t i = 0; i < root.size(); ++i) root[i] = i;
    auto find = [&](uint32_t v) {
      while (root[v] != v) v = root[v] = root[root[v]];
      return v;
    };
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      root[find(m.indices[t + 1])] = find(m.indices[t]);
      root[find(m.indices[t + 2])] = find(m.indices[t]);
    }
    std::set<uint32_t> roots;
    // Only vertices that a triangle uses are looked up, so a leftover vertex does not count as a
    // piece.
    for (size_t t = 0; t < m.indices.size(); ++t) roots.insert(find(m.indices[t]));
    return roots.size();
  };
  std::vector<Shape> shapes;
  // The order counts: the checks below address rock, slab, pinnacle and cobbles as shapes[0] to
  // shapes[3].
  for (uint32_t b : {batch_rock, batch_slab, batch_pinnacle, batch_cobbles}) {
    const ContentBatch& batch = content_->batches.at(b);
    EXPECT_EQ(batch.kind, 17u) << b;
    const auto box = mesh_bounds(batch.mesh);
    const float width = std::max(box[1].x - box[0].x, box[1].z - box[0].z);
    shapes.push_back({b, (box[1].y - box[0].y) / width, pieces(batch.mesh)});
    EXPECT_NEAR(box[0].y, 0.0f, 1e-4f) << b;  // stands on the sand
  }
  EXPECT_LT(shapes[1].height_over_width, 0.8f * shapes[0].height_over_width);  // the slab is flatter than the boulder
  EXPECT_GT(shapes[2].height_over_width, 1.3f);                               // the pinnacle is tall
  EXPECT_GE(shapes[3].pieces, 5u);                                             // cobbles are many stones
  EXPECT_LT(shapes[3].height_over_width, shapes[0].height_over_width);
  // Each shape wears its own stone.
  std::set<uint32_t> pigments;
  for (const Shape& s : shapes) pigments.insert(content_->batches[s.batch].pigment);
  // The set drops duplicates, so equal sizes mean that no two shapes share a pigment.
  EXPECT_EQ(pigments.size(), shapes.size());
  // Every shape is used, and no layout is built of one kind of rock alone.
  std::set<uint32_t> used;
  for (int l = 0; l < reef_layout_count; ++l) {
    std::set<uint32_t> rocks;
    for (const ReefModule& m : content_->layouts[l].modules)
      if (content_->batches[m.batch].kind == 17) rocks.insert(m.batch);
    EXPECT_GE(rocks.size(), 2u) << "layout " << l;
    used.insert(rocks.begin(), rocks.end());
  }
  // Every module of kind 17 is collected, so this fails when a shape is never placed and also when
  // a rock batch missing from the list above is.
  EXPECT_EQ(used.size(), shapes.size());
}

TEST(FloorTile, TurnedNeighboursMeetWithoutASeam) {
  const float s = floor_tile_size;
  const struct {
    float x, z;
  } cases[] = {{0, 0}, {0.07f, 0.21f}, {0.3f, 0.11f}, {0.15f, 0.15f}, {0.01f, 0.299f}};
  for (const auto& c : cases) {
    // The height must be the same after a half turn about the tile's centre. With the two checks
    // below, which match opposite edges, a tile meets its neighbour at equal height whether or not
    // one of them is turned.
    EXPECT_NEAR(floor_tile_height(c.x, c.z), floor_tile_height(s - c.x, s - c.z), 1e-6f) << c.x << " " << c.z;
    EXPECT_NEAR(floor_tile_height(0, c.z), floor_tile_height(s, c.z), 1e-6f) << c.z;
    EXPECT_NEAR(floor_tile_height(c.x, 0), floor_tile_height(c.x, s), 1e-6f) << c.x;
  }
  const auto box = mesh_bounds(build_floor_tile());
  // The mesh has to span exactly 0 to s in x and z, so that tiles laid s apart neither gap nor
  // overlap.
  EXPECT_FLOAT_EQ(box[0].x, 0);
  EXPECT_FLOAT_EQ(box[1].x, s);
  EXPECT_FLOAT_EQ(box[0].z, 0);
  EXPECT_FLOAT_EQ(box[1].z, s);
  EXPECT_GT(box[0].y, 0.0071f);  // above the highest sand ripple of the water pass
}

TEST_F(AquariumAssets, AFullReefFrameFitsTheSoftwareRasteriser) {
  // Triangle setup runs on one thread in a software rasteriser: the main
  // pass of the busiest layout with a full school must stay under this for
  // the scene to reach its frame cap there. The shadow pass draws the same
  // modules and fish, so it falls with it.
  // The widest view lays the most floor tiles.
  const size_t widest_tiles = floor_tile_models(PackVersion{aquarium_pack_version}, widest_floor_aspect).size();
  // Ties the constant to the tiles really laid at 16:9, so the budget below cannot be worked out
  // from an outdated count.
  EXPECT_EQ(floor_tile_models(PackVersion{aquarium_pack_version}, 16.0f / 9.0f).size(),
            static_cast<size_t>(floor_mosaic_tiles));
  size_t heaviest = 0;
  for (int l = 0; l < reef_layout_count; ++l) {
    for (size_t tiles : {static_cast<size_t>(floor_mosaic_tiles), widest_tiles}) {
      const PassTriangles t = layout_triangles(*content_, l, 28, tiles);
      EXPECT_LT(t.main_pass(), 80000u) << "layout " << l << ": floor " << t.floor << " modules " << t.modules
                                       << " fish " << t.fish << " clock " << t.clock;
      // The passes may differ only by the floor and the clock, so modules and fish have to weigh
      // the same in both.
      EXPECT_EQ(t.shadow_pass() + t.floor + t.clock, t.main_pass());
      heaviest = std::max(heaviest, t.main_pass());
    }
  }
  // Guards the limit above: a counter that returned only zeros would pass it.
  EXPECT_GT(heaviest, 0u);
  // Without fish only the floor and the modules remain.
  const PassTriangles empty = layout_triangles(*content_, 0, 0);
  EXPECT_EQ(empty.fish, 0u);
  // The school is counted as if all 28 fish were of the heaviest kind, so the budget holds for any
  // mix.
  EXPECT_EQ(layout_triangles(*content_, 0, 28).fish, 28 * heaviest_fish_triangles(*content_));
  // The clock is two quads and a bubble string: a few hundred triangles at
  // most, whatever the time (the busiest string has under 100 bubbles).
  const size_t clock = layout_triangles(*content_, 0, 0).clock;
  // The two quads are 4 triangles and each bubble adds 2, so the count must lie between 84 and
  // 204, with neither bound allowed.
  EXPECT_GT(clock, 4u + 2 * 40);
  EXPECT_LT(clock, 4u + 2 * 100);
}

// The software device's coarse meshes: every reef module that can lose a
// tenth of its triangles and every fish body and fin has one, over its own
// batch's vertices; the floor tile and the eyes keep their full meshes. The pack
// carries them, and the frame the software device draws is lighter.
TEST_F(AquariumAssets, CoarseMeshesForModulesAndFishBodiesAndFins) {
  size_t modules_with = 0;
  for (size_t i = 0; i < content_->batches.size(); ++i) {
    const ContentBatch& b = content_->batches[i];
    const bool module = b.kind >= 10 && b.kind <= 23;
    const bool eyes = b.blended == 0 && b.material[0] < 0.01f;
    const bool fish_part = (b.kind == 1 || b.kind >= 30) && !eyes;
    // What remains here is neither a module nor a swimming part, such as the floor tile or the
    // eyes, and must have no coarse mesh at all.
    if (!module && !fish_part) {
      EXPECT_TRUE(b.coarse_indices.empty()) << "batch " << i;
      continue;
    }
    if (fish_part) {
      EXPECT_FALSE(b.coarse_indices.empty()) << "batch " << i;
    }
    // A module may go without a coarse mesh; a fish part without one has already failed above.
    if (b.coarse_indices.empty()) continue;
    modules_with += module ? 1 : 0;
    EXPECT_EQ(b.coarse_indices.size() % 3, 0u) << "batch " << i;
    // Whole-number form of "at most nine tenths": a mesh of 1000 triangles has 3000 indices, so
    // its coarse one may have 2700.
    EXPECT_LE(b.coarse_indices.size() * 10, b.mesh.indices.size() * 9) << "batch " << i;
    // The coarse indices point into the batch's full vertex list, so no second set of vertices is
    // needed.
    for (uint32_t v : b.coarse_indices) ASSERT_LT(v, b.mesh.vertices.size()) << "batch " << i;
  }
  EXPECT_GE(modules_with, 10u);

  InputStream in = InputStream::from_memory(pack_->data(), pack_->size());
  const AssetPackTables tables = read_asset_pack(in, {});
  // The table has an entry for every batch, also for those without a coarse mesh, whose index
  // count is then 0. Batch numbers can therefore index it directly.
  ASSERT_EQ(tables.coarse.ranges.size(), content_->batches.size());
  for (size_t i = 0; i < content_->batches.size(); ++i)
    EXPECT_EQ(tables.coarse.ranges[i].index_count, content_->batches[i].coarse_indices.size()) << "batch " << i;

  for (int l = 0; l < reef_layout_count; ++l) {
    const PassTriangles full = layout_triangles(*content_, l, 28);
    // The tile count is written out only to reach the last argument, which selects the coarse
    // meshes.
    const PassTriangles coarse = layout_triangles(*content_, l, 28, floor_mosaic_tiles, true);
    EXPECT_EQ(coarse.floor, full.floor);
    EXPECT_LT(coarse.modules * 10, full.modules * 9) << "layout " << l;
    // The fish must lose more than a quarter: of 8000 triangles fewer than 6000 may remain. The
    // modules only have to lose more than a tenth.
    EXPECT_LT(coarse.fish * 4, full.fish * 3) << "layout " << l;
  }
}

TEST(HabitatBudget, EveryFullHabitatFrameFitsTheReefBudget) {
  // The habitat scenes run on the same software rasteriser as the reefs: a
  // full population's frame, and its shadow cast, stay inside the budget a
  // reef frame is held to.
  for (int h = 0; h < 6; ++h) {
    const BiomePackInput pack = habitat_gen::habitat_pack(h);
    HabitatLife life;
    life.pack.habitat_index = h;
    life.pack.version2 = pack.version >= 2;
    std::vector<HabitatModelTriangles> models;
    for (size_t i = 0; i < pack.models.size(); ++i) {
      const BiomeModelInput& m = pack.models[i];
      // The triangle list, the model list and the pack's own models are filled in the same order,
      // so a position means the same model in all three.
      models.push_back({m.kind, m.indices.size() / 3});
      life.pack.models.push_back({m.kind, m.length, m.height});
      const bool scenery = m.kind == 0 || m.kind == 2 || m.kind == 3 || m.kind == 4 || m.kind == 10 || m.kind == 12;
      // The roster holds positions in the model list, not kinds, and leaves out the scenery, so
      // only the other models are offered as animals. It has to be complete before place_animals
      // runs.
      if (!scenery) life.pack.roster.push_back(i);
    }
    place_animals(life, 28);
    ASSERT_EQ(life.animals.size(), 28u);
    std::vector<uint64_t> placed;
    for (const HabitatAnimal& a : life.animals) placed.push_back(a.model);
    const HabitatPassTriangles t = habitat_triangles(models, placed);
    EXPECT_LT(t.main_pass(), 80000u) << "habitat " << h << ": scenery " << t.scenery << " animals " << t.animals << " cast " << t.cast;
    // The shadow cast may not be heavier than the main pass, so the limit above covers it as well.
    EXPECT_LE(t.cast, t.main_pass()) << "habitat " << h;
    // A habitat counted without scenery or without animals would slip under the limit, so both
    // must be present.
    EXPECT_GT(t.scenery, 0u);
    EXPECT_GT(t.animals, 0u);
  }
}

TEST(ReefShapes, ThinningKeepsBothEndsAndEveryOtherPoint) {
  const struct {
    int points;
    std::vector<int> kept;
  } cases[] = {{2, {0, 1}}, {3, {0, 2}}, {4, {0, 2, 3}}, {6, {0, 2, 4, 5}}, {7, {0, 2, 4, 6}}};
  // Points with an even number stay, and the last one is added if its number is odd: four points
  // keep 0 and 2, then 3, while seven already end on 6.
  for (const auto& c : cases) {
    std::vector<Vec3> path;
    std::vector<float> radii;
    for (int i = 0; i < c.points; ++i) {
      path.push_back({static_cast<float>(i), 0, 0});
      // Each radius is its point's number plus 10, so after thinning it shows which point it came
      // from and whether both lists were cut alike.
      radii.push_back(10.0f + static_cast<float>(i));
    }
    thin_path(path, radii);
    ASSERT_EQ(path.size(), c.kept.size()) << c.points;
    ASSERT_EQ(radii.size(), c.kept.size()) << c.points;
    for (size_t k = 0; k < c.kept.size(); ++k) {
      EXPECT_EQ(path[k].x, static_cast<float>(c.kept[k])) << c.points;
      EXPECT_EQ(radii[k], 10.0f + static_cast<float>(c.kept[k])) << c.points;
    }
  }
}

TEST(ReefShapes, BlobsDropOnlyWhatLiesFlatOnTheFloor) {
  constexpr int rings = 8, segments = 12;
  const struct {
    float centre_y, floor_y;
    bool all_kept;
  } cases[] = {{0.5f, -1.0f, true}, {0.0f, 0.0f, false}, {-0.5f, 0.0f, false}};
  // The blob has radius 1. In the first case it floats above a floor at -1; in the others the
  // floor cuts it at the centre or half a radius above it.
  for (const auto& c : cases) {
    Mesh m;
    // The shape callback returns 0, so the surface stays a plain sphere and its top is exactly
    // centre_y + 1.
    add_blob(m, {0, c.centre_y, 0}, {1, 1, 1}, rings, segments, [](Vec3) { return 0.0f; }, c.floor_y,
             [](MeshVertex&, float) {});
    const size_t triangles = m.indices.size() / 3;
    if (c.all_kept) {
      // Eight rings of twelve segments with two triangles each make 192 for the whole blob.
      EXPECT_EQ(triangles, static_cast<size_t>(rings * segments * 2)) << c.centre_y;
    } else {
      EXPECT_LT(triangles, static_cast<size_t>(rings * segments * 2)) << c.centre_y;
    }
    size_t flat = 0;
    float top = -1e9f;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      bool on_floor = true;
      for (int k = 0; k < 3; ++k) {
        const float y = m.vertices[m.indices[t + k]].position.y;
        // A triangle lies on the floor only if all three corners are at or below it; one with a
        // single corner above has to be kept.
        on_floor = on_floor && y <= c.floor_y;
        top = std::max(top, y);
      }
      flat += on_floor;
    }
    EXPECT_EQ(flat, 0u) << c.centre_y;
    EXPECT_FLOAT_EQ(top, c.centre_y + 1.0f) << c.centre_y;  // the crown stays whole
  }
}

// Checks the 36-byte vertex: position at 0, normal at 12, tangent at 16, uv at 20, colour at 28
// and motion at 32. The values include some out of range, to show what packing does with them.
TEST(PackVertex, FieldsLandAtTheirOffsets) {
  MeshVertex v;
  v.position = {1.5f, -2, 0.25f};
  v.normal = {0, -1, 0};
  v.tangent = {1, 0, 0, -1};
  v.uv = {0.5f, 2};
  v.colour = {1, 0, 0.5f, 2};
  v.motion = {0, 0.2f, 1, -1};
  uint8_t bytes[36];
  pack_vertex(v, bytes);
  float f[3], uv[2];
  // Copying the bytes out avoids reading floats through a pointer into a byte array, which need
  // not be aligned for them.
  std::memcpy(f, bytes, 12);
  std::memcpy(uv, bytes + 20, 8);
  EXPECT_EQ(f[0], 1.5f);
  EXPECT_EQ(f[1], -2.0f);
  EXPECT_EQ(uv[1], 2.0f);
  const struct {
    int offset;
    uint8_t value;
  } cases[] = {{12, 0},   {13, 0x81}, {15, 0},   {16, 127}, {19, 0x81}, {28, 255},
               {29, 0},   {30, 128},  {31, 255}, {33, 51},  {34, 255},  {35, 0}};
  // Normal and tangent are signed bytes: 1 is 127 and -1 is 0x81, that is -127. Colour and motion
  // are unsigned: 0.5 gives 128, 0.2 gives 51, and 2 and -1 are limited to 255 and 0.
  for (const auto& c : cases) EXPECT_EQ(bytes[c.offset], c.value) << "offset " << c.offset;
}

}  // namespace
}  // namespace tidemere::asset_gen
