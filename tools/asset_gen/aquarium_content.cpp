/*
 * Gathers the generated textures, meshes and reef layouts of the aquarium into one
 * AquariumContent. Every image goes through add_texture, which appends it and returns its index;
 * batches and layouts refer to their textures by that index, so the order of the calls is part of
 * the result. Reef batches come first and leave copies of their meshes, which the layouts later
 * need for placing modules and baking shadows. Fish batches follow in groups of three per species,
 * and the coarse meshes are added once everything else is in place.
 */
#include "tools/asset_gen/aquarium_content.h"

#include <algorithm>

#include "tools/asset_gen/caustics.h"
#include "tools/asset_gen/coarse_mesh.h"
#include "tools/asset_gen/fish_mesh.h"
#include "tools/asset_gen/fish_paint.h"
#include "tools/asset_gen/floor_tile.h"
#include "tools/asset_gen/reef_layouts.h"
#include "tools/asset_gen/reef_modules.h"
#include "tools/asset_gen/reef_paint.h"
#include "tools/asset_gen/reef_rocks.h"
#include "tools/asset_gen/water_textures.h"

namespace tidemere::asset_gen {

// Counts the levels from full size down to a longer side of 1, halving with integer division. 384
// x 256 goes 384, 192, 96, 48, 24, 12, 6, 3, 1, which is 9 levels. The count stops at 14, which a
// side of 8192 just reaches; a side of 0 or 1 gives one level.
uint32_t full_mip_count(int width, int height) {
  uint32_t levels = 1;
  int extent = std::max(width, height);
  while (extent > 1 && levels < 14) {
    extent /= 2;
    ++levels;
  }
  return levels;
}

// The middle of the bounding box, not the average of the vertices, so densely modelled parts do
// not pull it to their side.
Vec3 mesh_centre(const Mesh& mesh) {
  const auto b = mesh_bounds(mesh);
  return (b[0] + b[1]) * 0.5f;
}

namespace {

// The rock shape a batch draws, for the batches of the further rocks.
bool further_rock(uint32_t batch, RockShape& shape) {
  switch (batch) {
    case batch_slab: shape = RockShape::slab; return true;
    case batch_pinnacle: shape = RockShape::pinnacle; return true;
    case batch_cobbles: shape = RockShape::cobbles; return true;
    default: return false;
  }
}

uint32_t add_texture(AquariumContent& c, std::string name, Image image, TextureStorage storage) {
  // Read the size before the image is moved into the list on the next line.
  const uint32_t mips = full_mip_count(image.width, image.height);
  c.textures.push_back({std::move(name), std::move(image), storage, mips});
  return static_cast<uint32_t>(c.textures.size() - 1);
}

}  // namespace

AquariumContent build_aquarium_content() {
  AquariumContent c;
  // The returned indices of these four are dropped, so they are known only by position, 0 to 3. A
  // texture added before them would shift them all.
  add_texture(c, "column", water_column_painting(), TextureStorage::WebpLossy);
  add_texture(c, "ripple", surface_ripple_map(), TextureStorage::WebpLossy);
  add_texture(c, "grain", sand_grain_map(), TextureStorage::WebpLossy);
  add_texture(c, "caustic", caustic_map(), TextureStorage::Rgba8);

  // Floor tile and reef modules, in batch order.
  std::vector<Mesh> reef_meshes;
  for (uint32_t b = 0; b < reef_batch_count; ++b) {
    const uint32_t kind = reef_batch_kinds[b];
    ContentBatch batch;
    batch.kind = kind;
    RockShape rock{};
    const bool shaped_rock = further_rock(b, rock);
    // Kind 3 is tested first, then the further rocks by batch number, then the remaining modules
    // by kind. The mesh below is chosen by the same tests in the same order; change both together,
    // or a batch gets the skin of one shape on the mesh of another.
    ReefSkin skin = kind == 3 ? paint_floor_tile() : shaped_rock ? paint_rock(rock) : paint_reef_module(kind);
    const std::string name = "batch" + std::to_string(b) + "_kind" + std::to_string(kind);
    // Cut-out lattices keep exact colours under their holes (bled outward
    // so filtering never darkens the edges); everything else can be lossy.
    const bool cut_out = kind == 14;
    // Has to happen before the pigment is moved into the texture list.
    if (cut_out) bleed_colour(skin.pigment, 8);
    batch.pigment = add_texture(c, name + "_pigment", std::move(skin.pigment),
                                cut_out ? TextureStorage::Rgba8 : TextureStorage::WebpLossy);
    batch.response = add_texture(c, name + "_response", std::move(skin.response), TextureStorage::Rgba8);
    batch.mesh = kind == 3 ? build_floor_tile() : shaped_rock ? build_rock(rock) : build_reef_module(kind);
    // Keeps a copy, since the batch is moved away next. Entry b is the mesh of reef batch b, which
    // the layouts rely on.
    reef_meshes.push_back(batch.mesh);
    c.batches.push_back(std::move(batch));
  }

  // Fish: body, eyes and fins per species.
  const uint32_t eye_pigment_tex = add_texture(c, "eye_pigment", eye_pigment(), TextureStorage::Rgba8);
  const uint32_t eye_response_tex = add_texture(c, "eye_response", eye_response(), TextureStorage::Rgba8);
  for (const FishSpecies& sp : fish_species) {
    FishModel model = build_fish(sp);
    // Painting reads the finished model, so it must run before the body, eyes and fins are moved
    // out of it below.
    FishSkin skin = paint_fish(sp, model);
    const std::string name = "fish" + std::to_string(sp.mesh_kind);
    ContentBatch body;
    body.kind = sp.mesh_kind;
    body.pigment = add_texture(c, name + "_body_pigment", std::move(skin.body_pigment), TextureStorage::WebpLossy);
    body.response = add_texture(c, name + "_body_response", std::move(skin.body_response), TextureStorage::Rgba8);
    body.mesh = std::move(model.body);
    ContentBatch eyes;
    eyes.kind = sp.mesh_kind;
    eyes.pigment = eye_pigment_tex;
    eyes.response = eye_response_tex;
    eyes.material = {0.004f, 0.4f, 0.38f, 1};
    eyes.mesh = std::move(model.eyes);
    ContentBatch fins;
    fins.kind = sp.mesh_kind;
    // Fins are the only fish part given a blend setting and an alpha here; the alpha travels as
    // the fourth material value.
    fins.blended = sp.fin_blend;
    fins.material = {1, 1, 1, sp.fin_alpha};
    fins.pigment = add_texture(c, name + "_fin_pigment", std::move(skin.fin_pigment), TextureStorage::Rgba8);
    fins.response = add_texture(c, name + "_fin_response", std::move(skin.fin_response), TextureStorage::Rgba8);
    fins.mesh = std::move(model.fins);
    // The order body, eyes, fins is fixed, so species number s starts at batch reef_batch_count +
    // 3 * s.
    c.batches.push_back(std::move(body));
    c.batches.push_back(std::move(eyes));
    c.batches.push_back(std::move(fins));
  }

  // Layouts and their baked floor shadows.
  for (int l = 0; l < reef_layout_count; ++l) {
    ReefLayout& layout = c.layouts[l];
    // The modules must be placed first, because the shadow is baked from them.
    layout.modules = build_layout_modules(layout_plans[l], reef_meshes);
    layout.shadow_texture = add_texture(c, "layout" + std::to_string(l) + "_shadow",
                                        bake_floor_shadow(layout.modules, reef_meshes, 384, 256),
                                        TextureStorage::Rgba8);
  }

  // The textures bound from the back.
  add_texture(c, "bed_irradiance", bed_irradiance_atlas(), TextureStorage::Rgba8);
  add_texture(c, "sand_relief", sand_relief_map(), TextureStorage::Rgba8);
  add_texture(c, "sand_plate", sand_plate_painting(), TextureStorage::WebpLossy);
  add_texture(c, "night_ripples", night_ripple_map(), TextureStorage::Rgba8);
  add_texture(c, "grain_response", sand_grain_response(), TextureStorage::Rgba8);
  add_texture(c, "detail", water_detail_map(), TextureStorage::Rgba8);
  add_texture(c, "stone", stone_map(), TextureStorage::WebpLossy);
  // Runs last because it is handed the whole content; a batch added after this call would not be
  // seen by it.
  add_coarse_meshes(c);
  return c;
}

}  // namespace tidemere::asset_gen
