// The habitat renderer's GPU state: the resident habitat pack with its
// panoramic bank, and the five programs, seven pipelines and one sampler
// that draw habitat scenes. The animals themselves belong to life
// (HabitatLife); this side makes a habitat resident and tells life what it
// needs of the pack.
#pragma once

#include <filesystem>

#include "gpu/gpu.h"
#include "habitat/bank_atlas.h"
#include "habitat/biome_pack.h"
#include "life/habitat_life.h"

namespace tidemere {

// The programs and pipelines of a layered frame for one class of model.
// The backdrop pipeline exists only in the backdrop class, the floater one only in the animals.
struct ModelClassPrograms {
  gpu::Shader material, depth_shader, cast_shader, fill_shader, cast_fill_shader, whole_material, sheet_material;
  gpu::Pipeline depth, solid, backdrop, floater, cast;
  // For models opaque throughout: depth and cast without a coverage read,
  // colour without discarding or blending.
  gpu::Pipeline depth_fill, cast_fill, solid_whole;
  // Colour for one side of a double-sided sheet, standing in for both.
  gpu::Pipeline solid_sheets;
};

// The general colour pipelines' descriptions, from which the layered
// frame's are made with their class's programs in place.
struct MaterialPipelines {
  gpu::PipelineDesc solid, backdrop, floater;
};

struct HabitatScene {
  int habitat_index = -1;  // the resident habitat, -1 when none
  std::filesystem::path folder;
  HabitatPack pack;
  BankTexture bank;
  bool multisampled = false;  // the display's targets: alpha-to-coverage instead of blending

  gpu::Shader material_shader, cast_shader, water_shader, shell_sand_shader, plume_shader, sheet_shader;
  gpu::Pipeline backdrop, solid, cast, floater, water, shell_sand, plume;
  // The general colour of one side of a light shaft's sheet, standing in
  // for both where the frame blends.
  gpu::Pipeline solid_sheets;
  gpu::Sampler sampler;

  // On the software rasteriser a frame begins with the depth of the solid
  // models' fully opaque texels: whatever lies behind them never shows,
  // so the water (drawn only where no such texel stands), the backdrop and
  // the hidden layers of the models then fail the depth test before they
  // are shaded. Scenery and animals draw with programs specialised to their
  // class (that rasteriser runs both sides of every branch), and every
  // model program places its vertices by the same arithmetic, so the colour
  // meets exactly the depth stored first.
  bool layered = false;
  ModelClassPrograms scenery, animals, shafts, backdrops;  // the light shafts are kind 10, backdrops 12
  gpu::Shader layered_water_shader;  // whole powers by products
  gpu::Pipeline layered_water;
  // The layered colour programs of scenery read the shadow map once a
  // pixel, from a copy filtered once per frame by `shadow_filter`, rather
  // than five times; `filtered_shadows` says whether their programs do.
  bool filtered_shadows = false;
  MaterialPipelines material_pipelines;
  gpu::Shader shadow_filter_shader;
  gpu::Pipeline shadow_filter;
  // Layered frames draw each model by the coarsest of its pack's coarse
  // levels that its size on screen allows (see coarse_level); unit_rows
  // is the rows of the frame being drawn when they do, else 0.
  bool coarse_meshes = false;
  float unit_rows = 0;
  // The rows of the layered frame being drawn, else 0: still sheets then
  // draw by the rectangles for the texture level they read (sheet_level).
  float sheet_rows = 0;
};

// The coarsest of model's levels that may stand in for its full mesh where
// a model unit covers unit_pixels pixels on screen; null: the full mesh.
const HabitatCoarseLevel* coarse_level(const HabitatModel& model, float unit_pixels);


// Keeps the habitat folder and creates the programs, pipelines and sampler
// for targets of the display's formats. Fails with "Biome pipeline
// unavailable" when any pipeline is not valid. On the software rasteriser
// the sampler takes the nearer mip level only (half the texel reads).
void create_habitat_renderer(HabitatScene& renderer, const std::filesystem::path& folder,
                             const gpu::Environment& display, bool software_device = false);

// Makes the layered colour programs of scenery read the shadow map
// filtered once per frame (`filtered`, what they are made to do) or filter
// it themselves, as the general programs do; nothing happens when they
// already do.
void read_filtered_shadows(HabitatScene& renderer, bool filtered);
// Whether a layered frame's model of this kind reads the filtered copy.
bool reads_filtered_shadows(const HabitatScene& renderer, uint32_t kind);

// Makes habitat `index` resident (reading nothing when it already is; -1
// only releases) and returns what life needs of its pack. Throws the pack
// reader's messages; after a failure no habitat is resident.
HabitatRoster load_habitat(HabitatScene& renderer, int index);
// What life needs of the resident pack (habitat index -1 when none).
HabitatRoster habitat_roster(const HabitatScene& renderer);

// Frees the bank (view, then image), then every model; no habitat is resident after.
void release_habitat(HabitatScene& renderer);

// Releases the habitat, then the pipelines, the programs and the sampler.
void destroy_habitat_renderer(HabitatScene& renderer);

}  // namespace tidemere
