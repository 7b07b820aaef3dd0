/*
 * Builds the shaders, pipelines and sampler that draw_habitat uses, and swaps the one resident
 * habitat's pack in and out, all held in a HabitatScene. create_habitat_renderer has to run before
 * a frame is drawn: it makes the general programs on any device and, on a software device, also
 * four sets specialised by model class for layered frames. load_habitat then fills the pack, and
 * read_filtered_shadows, called in each frame, rebuilds the class colour programs when the use of
 * the filtered shadow map changes. An id of 0 marks a handle that holds nothing, which the
 * teardown functions test before destroying.
 */
#include "habitat/habitat_renderer.h"

#include "habitat/habitat_blocks.h"
#include "platform/error.h"
#include "render/pipelines.h"
#include "render/program_source.h"
#include "shaders/biome_cast_fill_shader.h"
#include "shaders/biome_depth_shader.h"
#include "shaders/biome_fill_shader.h"
#include "shaders/biome_cast_shader.h"
#include "shaders/biome_material_shader.h"
#include "shaders/biome_plume_shader.h"
#include "shaders/biome_shadow_filter_shader.h"
#include "shaders/biome_water_shader.h"
#include "shaders/shell_sand_shader.h"

namespace tidemere {

namespace {

using gpu::ShaderStage;

// Slots here must match the draw code, which binds the model's paint, the shadow map and the flux
// as views 0, 1 and 2, and applies BiomeFrame at block 0 and BiomeLight at block 1. Without
// `material` (depth, fill and cast programs) only the frame block and the paint are declared.
gpu::ShaderDesc model_shader_desc(const char* vertex, const char* fragment, bool material, const char* label) {
  gpu::ShaderDesc desc;
  desc.vertex_source = vertex;
  desc.fragment_source = fragment;
  desc.uniform_blocks[0] = {ShaderStage::Vertex, 0, sizeof(BiomeFrame), "biome_frame"};
  desc.pairs[0] = {ShaderStage::Fragment, 0, 0, "bio_paint"};
  if (material) {
    desc.uniform_blocks[1] = {ShaderStage::Fragment, 1, sizeof(BiomeLight), "biome_light"};
    desc.pairs[1] = {ShaderStage::Fragment, 1, 0, "bio_shadows"};
    desc.pairs[2] = {ShaderStage::Fragment, 2, 0, "bio_flux"};
  }
  desc.label = label;
  return desc;
}

// The layered water passes its own fragment source; both variants keep the same block and texture
// slot, so draw_habitat binds them alike.
gpu::Shader make_water_shader(const char* fragment = shaders::biome_water_shader_fragment) {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::biome_water_shader_vertex;
  desc.fragment_source = fragment;
  desc.uniform_blocks[0] = {ShaderStage::Fragment, 0, sizeof(WaterPaletteBlock), "water_palette"};
  desc.pairs[0] = {ShaderStage::Fragment, 0, 0, "panoramic_banks"};
  desc.label = "biome water";
  return gpu::make_shader(desc);
}

// The particle programs read one block in both stages.
gpu::Shader make_particle_shader(const char* vertex, const char* fragment, size_t block_size, const char* block,
                                 const char* label) {
  gpu::ShaderDesc desc;
  desc.vertex_source = vertex;
  desc.fragment_source = fragment;
  // Both entries name slot 0, so the draw code applies the block once for the two stages.
  desc.uniform_blocks[0] = {ShaderStage::Vertex, 0, block_size, block};
  desc.uniform_blocks[1] = {ShaderStage::Fragment, 0, block_size, block};
  desc.label = label;
  return gpu::make_shader(desc);
}

// Position, texture coordinate and flex weight of one 24-byte vertex.
void model_inputs(gpu::PipelineDesc& desc) {
  // Offsets follow the packed vertex: 12 bytes of position, 8 of texture coordinate and 4 of flex
  // weight make the 24 of the stride.
  desc.layout.buffers[0].stride = int(biome_vertex_size);
  desc.layout.attrs[0] = {0, 0, gpu::VertexFormat::Float3};
  desc.layout.attrs[1] = {0, 12, gpu::VertexFormat::Float2};
  desc.layout.attrs[2] = {0, 20, gpu::VertexFormat::Float};
  desc.index_type = gpu::IndexType::Uint32;
  // Equal depths must pass: layered frames store a solid model's depth first and then draw its
  // colour at the same depth, which a strict Less would reject.
  desc.depth.compare = gpu::CompareFunc::LessEqual;
}

bool valid(gpu::Pipeline p) { return gpu::query_pipeline_state(p) == gpu::ResourceState::Valid; }

// The pipelines of the general programs with these programs in place.
gpu::PipelineDesc with_shader(gpu::PipelineDesc desc, gpu::Shader shader) {
  desc.shader = shader;
  return desc;
}

// Animals keep the five reads: much of their shading is their own shape's
// shadow on itself, whose heights spread most and so differ most from the
// filtered map. Scenery takes the map filtered once: the animals' shadows
// on it lie well below them.
bool class_reads_filtered_shadows(int model_class) { return model_class != 2; }

// The vertex program of class `model_class`: the general one with the
// class as a constant and an invariant position.
std::string class_vertex(int model_class) {
  // The depth and colour programs of a class are separate shaders, so without the invariant
  // position their depths could differ slightly and the colour layer would fail its test against
  // the stored depth in places.
  return with_invariant_position(with_constant(shaders::biome_material_shader_vertex, 0, model_class).c_str());
}

gpu::Shader class_program(const std::string& vertex, const char* fragment, bool lit, const char* label,
                          bool reads_paint = true) {
  gpu::ShaderDesc desc = model_shader_desc(vertex.c_str(), fragment, lit, label);
  // The fill programs sample no paint, so the texture pair that model_shader_desc declared is
  // cleared again.
  if (!reads_paint) desc.pairs[0] = {};
  desc.specialised = true;
  return gpu::make_shader(desc);
}

// The colour programs of one class, reading the shadow map filtered once
// per frame where `filtered` and the class does, or else filtering it
// themselves as the general program does.
void make_material_programs(ModelClassPrograms& c, int model_class, bool filtered, const MaterialPipelines& base) {
  // Each variant is the general fragment source with constants replaced: 0 holds the class, 2 the
  // filtered shadow read, 1 the whole-coverage form and 3 the sheet form. The whole and sheet
  // sources both start from `material`, so neither carries the other's constant.
  const std::string vertex = class_vertex(model_class);
  const int reads_filtered = filtered && class_reads_filtered_shadows(model_class) ? 1 : 0;
  const std::string material = with_constant(
      with_constant(shaders::biome_material_shader_fragment, 0, model_class).c_str(), 2, reads_filtered);
  c.material = class_program(vertex, material.c_str(), true, "biome material class");
  const std::string whole = with_constant(material.c_str(), 1, 1);
  c.whole_material = class_program(vertex, whole.c_str(), true, "biome material whole");
  c.solid = gpu::make_pipeline(with_shader(base.solid, c.material));
  gpu::PipelineDesc solid_whole = with_shader(base.solid, c.whole_material);
  // A model opaque throughout has nothing to blend, so blending is cleared. The draw code picks
  // this pipeline only for whole-coverage models in frames with one sample; multisampled frames
  // stay with `solid`.
  solid_whole.colors[0].blend = {};
  solid_whole.label = "biome solid whole";
  c.solid_whole = gpu::make_pipeline(solid_whole);
  const std::string sheets = with_constant(material.c_str(), 3, 1);
  c.sheet_material = class_program(vertex, sheets.c_str(), true, "biome material sheets");
  // Keeps the blending of the base: this pipeline draws a double-sided sheet once, and its program
  // accounts for both sides' alpha.
  gpu::PipelineDesc solid_sheets = with_shader(base.solid, c.sheet_material);
  solid_sheets.label = "biome solid sheets";
  c.solid_sheets = gpu::make_pipeline(solid_sheets);
  // The other classes leave these two handles at id 0, and layer_pipeline then falls back to the
  // scene's general backdrop or floater pipeline.
  if (model_class == 4) c.backdrop = gpu::make_pipeline(with_shader(base.backdrop, c.material));
  if (model_class == 2) c.floater = gpu::make_pipeline(with_shader(base.floater, c.material));
}

// Pipelines go before the shaders they were made from. The handles are cleared because
// read_filtered_shadows fills the same struct again straight afterwards, and a class sets only
// some of them.
void destroy_material_programs(ModelClassPrograms& c) {
  for (gpu::Pipeline* p : {&c.solid, &c.backdrop, &c.floater, &c.solid_whole, &c.solid_sheets}) {
    if (p->id) gpu::destroy_pipeline(*p);
    *p = {};
  }
  for (gpu::Shader* s : {&c.material, &c.whole_material, &c.sheet_material}) {
    if (s->id) gpu::destroy_shader(*s);
    *s = {};
  }
}

// The layered frame's programs for scenery (class 1), animals (class 2),
// the light shafts (class 3) or the backdrop (class 4).
void make_class_programs(ModelClassPrograms& c, int model_class, const MaterialPipelines& base,
                         const gpu::PipelineDesc& cast, const gpu::Environment& display) {
  const std::string vertex = class_vertex(model_class);
  // Built for the filtered map from the start, which create_habitat_renderer records by setting
  // filtered_shadows to true.
  make_material_programs(c, model_class, true, base);
  c.depth_shader = class_program(vertex, shaders::biome_depth_shader_fragment, false, "biome depth");
  c.cast_shader = class_program(vertex, shaders::biome_cast_shader_fragment, false, "biome cast class");
  c.fill_shader = class_program(vertex, shaders::biome_fill_shader_fragment, false, "biome fill", false);
  c.cast_fill_shader = class_program(vertex, shaders::biome_cast_fill_shader_fragment, false, "biome cast fill", false);

  gpu::PipelineDesc depth = display_pipeline(c.depth_shader, display, "biome depth");
  model_inputs(depth);
  depth.depth.write_enabled = true;
  // The depth layer is drawn in the main pass, so the pipeline takes the display's formats but
  // writes no colour; the water and the models supply that later.
  depth.colors[0].write_enabled = false;
  c.depth = gpu::make_pipeline(depth);
  // Same state with the fill program: models with whole coverage need no texture read to decide
  // which pixels store depth.
  depth.shader = c.fill_shader;
  depth.label = "biome depth fill";
  c.depth_fill = gpu::make_pipeline(depth);
  c.cast = gpu::make_pipeline(with_shader(cast, c.cast_shader));
  // Starts from the general cast description, whose formats are the shadow target's and not the
  // display's.
  gpu::PipelineDesc cast_fill = with_shader(cast, c.cast_fill_shader);
  cast_fill.label = "biome cast fill";
  c.cast_fill = gpu::make_pipeline(cast_fill);
}

bool valid(const ModelClassPrograms& c, int model_class) {
  // Backdrop and floater count only for the classes that make them, 4 and 2; asking for them
  // elsewhere would fail each set and turn layered frames off.
  return valid(c.depth) && valid(c.depth_fill) && valid(c.solid) && valid(c.solid_whole) && valid(c.solid_sheets) &&
         valid(c.cast) &&
         valid(c.cast_fill) &&
         (model_class != 4 || valid(c.backdrop)) &&
         (model_class != 2 || valid(c.floater));
}

void destroy_class_programs(ModelClassPrograms& c) {
  destroy_material_programs(c);
  for (gpu::Pipeline* p : {&c.depth, &c.cast, &c.depth_fill, &c.cast_fill}) {
    if (p->id) gpu::destroy_pipeline(*p);
  }
  for (gpu::Shader* s : {&c.depth_shader, &c.cast_shader, &c.fill_shader, &c.cast_fill_shader}) {
    if (s->id) gpu::destroy_shader(*s);
  }
  // Covers the depth, cast and fill handles that the loops above leave set, so a second call finds
  // only zero ids.
  c = {};
}

}  // namespace

void create_habitat_renderer(HabitatScene& r, const std::filesystem::path& folder, const gpu::Environment& display,
                             bool software_device) {
  r.folder = folder;
  // Decides more than the solid pipeline's state: the draw code also reads it to keep both sides
  // of sheets and to avoid the whole-coverage pipeline.
  r.multisampled = display.sample_count > 1;
  r.material_shader = gpu::make_shader(model_shader_desc(
      shaders::biome_material_shader_vertex, shaders::biome_material_shader_fragment, true, "biome material"));
  r.cast_shader = gpu::make_shader(model_shader_desc(shaders::biome_cast_shader_vertex,
                                                     shaders::biome_cast_shader_fragment, false, "biome cast"));
  r.water_shader = make_water_shader();
  r.shell_sand_shader = make_particle_shader(shaders::shell_sand_shader_vertex, shaders::shell_sand_shader_fragment,
                                             sizeof(ShellCastBlock), "shell_cast", "shell sand");
  r.plume_shader = make_particle_shader(shaders::biome_plume_shader_vertex, shaders::biome_plume_shader_fragment,
                                        sizeof(DiffuserBlock), "habitat_diffuser", "biome plume");

  gpu::PipelineDesc solid = display_pipeline(r.material_shader, display, "biome solid");
  model_inputs(solid);
  solid.depth.write_enabled = true;
  // With several samples, alpha becomes sample coverage and needs no blending; with one sample it
  // has to blend, which is why the solid layer is drawn back to front.
  if (r.multisampled) {
    solid.alpha_to_coverage = true;
  } else {
    solid.colors[0].blend = alpha_blending();
  }
  r.solid = gpu::make_pipeline(solid);
  const std::string sheet_fragment = with_constant(shaders::biome_material_shader_fragment, 3, 1);
  r.sheet_shader = gpu::make_shader(model_shader_desc(shaders::biome_material_shader_vertex, sheet_fragment.c_str(),
                                                      true, "biome material sheets"));
  // Copied after the coverage or blend choice above, so sheets and lone triangles of one model
  // share the same state and differ only in program.
  gpu::PipelineDesc solid_sheets = solid;
  solid_sheets.shader = r.sheet_shader;
  solid_sheets.label = "biome solid sheets";
  r.solid_sheets = gpu::make_pipeline(solid_sheets);

  gpu::PipelineDesc backdrop = display_pipeline(r.material_shader, display, "biome backdrop");
  model_inputs(backdrop);
  backdrop.colors[0].blend = alpha_blending();
  r.backdrop = gpu::make_pipeline(backdrop);

  // Takes over the backdrop's blending and vertex layout, then drops back faces, so a closed
  // translucent body does not show its far side through its near one.
  gpu::PipelineDesc floater = backdrop;
  floater.cull_mode = gpu::CullMode::Back;
  floater.face_winding = gpu::FaceWinding::CCW;
  floater.label = "biome floater";
  r.floater = gpu::make_pipeline(floater);

  // The cast map has its own formats and a single sample, whatever the display uses; the shadow
  // filter below writes to a target of the same colour format.
  gpu::Environment shadow_target;
  shadow_target.color_format = gpu::PixelFormat::RGBA8;
  shadow_target.depth_format = gpu::PixelFormat::Depth;
  shadow_target.sample_count = 1;
  gpu::PipelineDesc cast = display_pipeline(r.cast_shader, shadow_target, "biome cast");
  model_inputs(cast);
  cast.depth.write_enabled = true;
  r.cast = gpu::make_pipeline(cast);

  r.water = gpu::make_pipeline(display_pipeline(r.water_shader, display, "biome water"));

  gpu::PipelineDesc sand = display_pipeline(r.shell_sand_shader, display, "shell sand");
  sand.colors[0].blend = alpha_blending();
  sand.depth.compare = gpu::CompareFunc::LessEqual;
  r.shell_sand = gpu::make_pipeline(sand);

  gpu::PipelineDesc plume = sand;
  plume.shader = r.plume_shader;
  plume.label = "biome plume";
  r.plume = gpu::make_pipeline(plume);

  // The general programs are required, so a failure throws. The class programs made below are
  // optional, and a failure there only leaves `layered` false.
  for (gpu::Pipeline p : {r.backdrop, r.solid, r.solid_sheets, r.cast, r.floater, r.water, r.shell_sand, r.plume}) {
    if (!valid(p)) throw Error("Biome pipeline unavailable");
  }

  if (software_device) {
    // The descriptions are kept, not just the pipelines, because read_filtered_shadows needs them
    // to rebuild the colour pipelines later.
    r.material_pipelines = {solid, backdrop, floater};
    make_class_programs(r.scenery, 1, r.material_pipelines, cast, display);
    make_class_programs(r.animals, 2, r.material_pipelines, cast, display);
    make_class_programs(r.shafts, 3, r.material_pipelines, cast, display);
    make_class_programs(r.backdrops, 4, r.material_pipelines, cast, display);
    // Has to agree with how make_class_programs built the sets; otherwise read_filtered_shadows
    // would compare against the wrong state and skip a rebuild that is needed.
    r.filtered_shadows = true;
    gpu::ShaderDesc filter;
    filter.vertex_source = shaders::biome_shadow_filter_shader_vertex;
    filter.fragment_source = shaders::biome_shadow_filter_shader_fragment;
    filter.pairs[0] = {ShaderStage::Fragment, 0, 0, "cast_map"};
    filter.label = "biome shadow filter";
    r.shadow_filter_shader = gpu::make_shader(filter);
    gpu::PipelineDesc filtering = display_pipeline(r.shadow_filter_shader, shadow_target, "biome shadow filter");
    // The filter pass has no depth attachment, so the format taken from shadow_target is removed
    // to match it.
    filtering.depth.pixel_format = gpu::PixelFormat::None;
    r.shadow_filter = gpu::make_pipeline(filtering);
    // The water lies behind everything: it stays where no depth was stored.
    const std::string products = with_constant(shaders::biome_water_shader_fragment, 0, 1);
    r.layered_water_shader = make_water_shader(products.c_str());
    gpu::PipelineDesc water = display_pipeline(r.layered_water_shader, display, "biome layered water");
    water.depth.compare = gpu::CompareFunc::Less;
    r.layered_water = gpu::make_pipeline(water);
    // Without them every frame is drawn in one layer by the general programs.
    r.layered = valid(r.scenery, 1) && valid(r.animals, 2) && valid(r.shafts, 3) && valid(r.backdrops, 4) &&
                 valid(r.layered_water) && valid(r.shadow_filter);
    r.coarse_meshes = r.layered;
  }

  gpu::SamplerDesc sampler;
  sampler.min_filter = sampler.mag_filter = sampler.mipmap_filter = gpu::Filter::Linear;
  // Nearest reads one mip level for a sample where Linear blends two, which halves the texel work
  // on the processor.
  if (software_device) sampler.mipmap_filter = gpu::Filter::Nearest;
  sampler.wrap_u = sampler.wrap_v = gpu::Wrap::ClampToEdge;
  sampler.label = "biome sampler";
  r.sampler = gpu::make_sampler(sampler);
}

bool reads_filtered_shadows(const HabitatScene& r, uint32_t kind) {
  // Only class 2 answers differently, so 1 stands for scenery, shafts and backdrop alike.
  // draw_layer binds the filtered or the cast map by this answer, so it must match the constant
  // the class programs were built with.
  return r.layered && r.filtered_shadows && class_reads_filtered_shadows(is_scenery_kind(kind) ? 1 : 2);
}

void read_filtered_shadows(HabitatScene& r, bool filtered) {
  // Called in each frame, so it returns at once unless the state changes; a change recompiles the
  // colour programs of all four classes. Depth and cast programs read no shadows and are kept.
  if (!r.layered || r.filtered_shadows == filtered) return;
  int model_class = 1;
  // The order of this list gives the class numbers 1 to 4 and must stay as in
  // create_habitat_renderer.
  for (ModelClassPrograms* c : {&r.scenery, &r.animals, &r.shafts, &r.backdrops}) {
    destroy_material_programs(*c);
    make_material_programs(*c, model_class++, filtered, r.material_pipelines);
  }
  r.filtered_shadows = filtered;
}

HabitatRoster habitat_roster(const HabitatScene& r) {
  HabitatRoster roster;
  roster.habitat_index = r.habitat_index;
  if (r.habitat_index < 0) return roster;
  roster.version2 = r.pack.version_2_or_later;
  // Models keep the pack's order, so an index into the roster's models also fits r.pack.models.
  for (const HabitatModel& m : r.pack.models) roster.models.push_back({m.kind, m.length, m.height});
  roster.roster = r.pack.roster;
  return roster;
}

HabitatRoster load_habitat(HabitatScene& r, int index) {
  // Asking for the resident habitat loads nothing. Another index releases the old one first, so
  // two packs are not held together, and a negative index just unloads. With index 2 resident, a
  // call with 4 releases 2, loads 4 and then records it.
  if (index != r.habitat_index) {
    release_habitat(r);
    if (index < 0) return {};
    load_habitat_pack(r.folder, index, r.pack);
    // Set only after the pack has loaded: if loading throws, the index stays at -1 and
    // draw_habitat draws nothing.
    r.habitat_index = index;
  }
  return habitat_roster(r);
}

void release_habitat(HabitatScene& r) {
  // The bank belongs to the habitat and goes with it: draw_habitat loads one only while the bank's
  // view id is 0, so a bank left behind would show in the next habitat.
  release_bank(r.bank);
  release_habitat_pack(r.pack);
  r.habitat_index = -1;
}

void destroy_habitat_renderer(HabitatScene& r) {
  release_habitat(r);
  for (gpu::Pipeline* p :
       {&r.backdrop, &r.solid, &r.solid_sheets, &r.floater, &r.cast, &r.water, &r.shell_sand, &r.plume}) {
    if (p->id) gpu::destroy_pipeline(*p);
    *p = {};
  }
  for (gpu::Shader* s :
       {&r.material_shader, &r.sheet_shader, &r.cast_shader, &r.water_shader, &r.shell_sand_shader, &r.plume_shader}) {
    if (s->id) gpu::destroy_shader(*s);
    *s = {};
  }
  if (r.sampler.id) gpu::destroy_sampler(r.sampler);
  r.sampler = {};
  destroy_class_programs(r.scenery);
  destroy_class_programs(r.animals);
  destroy_class_programs(r.shafts);
  destroy_class_programs(r.backdrops);
  if (r.layered_water.id) gpu::destroy_pipeline(r.layered_water);
  r.layered_water = {};
  if (r.layered_water_shader.id) gpu::destroy_shader(r.layered_water_shader);
  r.layered_water_shader = {};
  if (r.shadow_filter.id) gpu::destroy_pipeline(r.shadow_filter);
  r.shadow_filter = {};
  if (r.shadow_filter_shader.id) gpu::destroy_shader(r.shadow_filter_shader);
  r.shadow_filter_shader = {};
  // Cleared with the class programs, since the draw code picks those whenever `layered` is set,
  // and a later create without a software device does not write these flags.
  r.layered = false;
  r.filtered_shadows = false;
  r.coarse_meshes = false;
}

// Picks the last level whose limit is not below unit_pixels, or null for the full mesh. Levels
// must run from the largest limit to the smallest, because the search stops at the first that
// fails: with limits 8, 4 and 2, a value of 3 passes 8 and 4, stops at 2 and gives the second
// level. The pointer leads into model.coarse, and model_list subtracts the array's start to get an
// index.
const HabitatCoarseLevel* coarse_level(const HabitatModel& model, float unit_pixels) {
  const HabitatCoarseLevel* chosen = nullptr;
  for (const HabitatCoarseLevel& level : model.coarse) {
    if (unit_pixels > level.unit_pixels) break;
    chosen = &level;
  }
  return chosen;
}

}  // namespace tidemere
