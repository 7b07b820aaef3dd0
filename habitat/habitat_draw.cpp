#include "habitat/habitat_draw.h"

#include <algorithm>
#include <vector>

#include "habitat/habitat_blocks.h"
#include "life/habitat_placement.h"
#include "render/pipelines.h"

namespace tidemere {

namespace {

void bind_model(const HabitatScene& r, const HabitatModel& m, gpu::Buffer vertices, gpu::Buffer indices,
                gpu::View shadows, gpu::View flux) {
  gpu::Bindings b;
  b.vertex_buffers[0] = vertices;
  b.index_buffer = indices;
  b.views[0] = m.view;
  b.views[1] = shadows;
  b.views[2] = flux;
  b.samplers[0] = r.sampler;
  gpu::apply_bindings(b);
}

template <typename Block>
void apply_block(int slot, const Block& block) {
  gpu::apply_uniforms(slot, {&block, sizeof(Block)});
}

// The buffers and list a record's model draws: a still sheet's rectangles
// for the level it reads, else by a coarse level where the frame's
// unit_rows show it small enough, and once a triangle (`once`, in its two
// parts) where `one_side` and the model has double-sided sheets.
struct ModelList {
  gpu::Buffer indices;
  IndexRange span;
  const OneSidedList* once = nullptr;
  gpu::Buffer vertices;  // the model's own unless null
};

ModelList model_list(const HabitatScene& r, const HabitatModel& m, const DrawRecord& record, bool one_side) {
  auto pixels_a_unit = [&](float rows) { return record.frame.placement[3] * rows / (2 * record.frame.lens_time[1]); };
  if (r.sheet_rows > 0 && !m.by_level.empty()) {
    const IndexRange span = m.by_level[size_t(sheet_level(m, pixels_a_unit(r.sheet_rows)))];
    return {m.by_level_index_buffer, span, nullptr, m.by_level_vertex_buffer};
  }
  const HabitatCoarseLevel* coarse = r.unit_rows > 0 ? coarse_level(m, pixels_a_unit(r.unit_rows)) : nullptr;
  if (one_side && !m.one_sided.empty()) {
    const OneSidedList& once = m.one_sided[coarse ? size_t(coarse - m.coarse.data()) + 1 : 0];
    return {m.one_sided_index_buffer, once.span(), &once, {}};
  }
  if (coarse) return {m.coarse_index_buffer, {coarse->first_index, coarse->index_count}, nullptr, {}};
  return {m.index_buffer, {0, m.index_count}, nullptr, {}};
}

// Draws one span of a record's list; returns the triangles drawn.
uint32_t draw_span(const HabitatScene& r, const DrawRecord& record, const BiomeLight* light, gpu::View shadows,
                   gpu::View flux, const ModelList& list, IndexRange span) {
  if (span.index_count == 0) return 0;
  const HabitatModel& m = r.pack.models[record.model];
  bind_model(r, m, list.vertices.id ? list.vertices : m.vertex_buffer, list.indices, shadows, flux);
  apply_block(0, record.frame);
  if (light) apply_block(1, *light);
  gpu::draw(int(span.first_index), int(span.index_count), 1);
  return span.index_count / 3;
}

enum class Layer { depth, backdrop, solid, floater, cast };

const ModelClassPrograms& class_programs(const HabitatScene& r, uint32_t kind) {
  return kind == 10 ? r.shafts : kind == 12 ? r.backdrops : is_scenery_kind(kind) ? r.scenery : r.animals;
}

// The pipeline a record draws with in a layer: the general one, or in
// layered frames its class's.
gpu::Pipeline layer_pipeline(const HabitatScene& r, Layer layer, const DrawRecord& record) {
  if (!r.layered) {
    switch (layer) {
      case Layer::backdrop: return r.backdrop;
      case Layer::solid: return r.solid;
      case Layer::floater: return r.floater;
      case Layer::cast: return r.cast;
      case Layer::depth: return {};
    }
  }
  const ModelClassPrograms& c = class_programs(r, record.kind);
  const bool whole = r.pack.models[record.model].whole_coverage;
  switch (layer) {
    case Layer::depth: return whole ? c.depth_fill : c.depth;
    case Layer::backdrop: return c.backdrop.id ? c.backdrop : r.backdrop;
    case Layer::solid: return whole && !r.multisampled ? c.solid_whole : c.solid;
    case Layer::floater: return c.floater.id ? c.floater : r.floater;
    case Layer::cast: return whole ? c.cast_fill : c.cast;
  }
  return {};
}

// Whether a layer draws each triangle of a kind once. Layered depth and
// casts store the same values for either winding of a sheet, and so does
// the solid colour of a model opaque throughout; a sheet that blends takes
// both sides' alpha (solid_sheets). The light shafts do so in every frame
// that blends: drawn twice, the nearly equal depths of a veil's two sides
// decided pixel by pixel whether the second showed, and striped it.
// Alpha-to-coverage covers the same samples twice, so a multisampled frame
// keeps both sides.
bool once_a_triangle(const HabitatScene& r, Layer layer, uint32_t kind) {
  if (layer == Layer::solid && (r.layered || kind == 10)) return !r.multisampled;
  return r.layered && (layer == Layer::depth || layer == Layer::cast);
}

// The shadow map as cast and, where the frame filters it, its filtered copy.
struct ShadowViews {
  gpu::View cast, filtered;
};

// On the software rasteriser a pass reaches the raster threads only when
// it ends, while this thread does the vertex work of every draw: a long
// pass is handed over in pieces, so they rasterise one piece while the
// next is set up.
struct PassPieces {
  gpu::Pass resumed;
  bool enabled = false;
  uint32_t triangles = 0;

  // Counts a draw; true when the pass was handed over and begun again.
  bool count(uint32_t drawn) {
    if (!enabled) return false;
    triangles += drawn;
    if (triangles < hand_over_triangles) return false;
    gpu::end_pass();
    gpu::begin_pass(resumed);
    triangles = 0;
    return true;
  }
  static constexpr uint32_t hand_over_triangles = 16000;
};

// Draws the records `wanted` picks in one layer, applying each pipeline once per run of records.
template <typename Records, typename Wanted>
void draw_layer(const HabitatScene& r, Layer layer, const Records& records, Wanted wanted, const BiomeLight* light,
                ShadowViews shadows, gpu::View flux, bool cast = false, PassPieces* pieces = nullptr) {
  gpu::Pipeline applied;
  auto use = [&](gpu::Pipeline p) {
    if (p.id == applied.id) return;
    gpu::apply_pipeline(p);
    applied = p;
  };
  for (DrawRecord record : records) {
    if (!wanted(record.kind)) continue;
    if (cast) record.frame.lens_time[3] = 1;
    const HabitatModel& m = r.pack.models[record.model];
    const bool filtered = shadows.filtered.id && reads_filtered_shadows(r, record.kind);
    const gpu::View shadow_view = filtered ? shadows.filtered : shadows.cast;
    const ModelList list = model_list(r, m, record, once_a_triangle(r, layer, record.kind));
    const gpu::Pipeline p = layer_pipeline(r, layer, record);
    uint32_t drawn = 0;
    if (list.once && layer == Layer::solid && !m.whole_coverage) {
      const gpu::Pipeline sheets = r.layered ? class_programs(r, record.kind).solid_sheets : r.solid_sheets;
      use(p);
      drawn = draw_span(r, record, light, shadow_view, flux, list, list.once->lone);
      if (list.once->sheets.index_count) use(sheets);
      drawn += draw_span(r, record, light, shadow_view, flux, list, list.once->sheets);
    } else {
      use(p);
      drawn = draw_span(r, record, light, shadow_view, flux, list, list.span);
    }
    if (pieces && pieces->count(drawn)) applied = {};
  }
}

void cast_shadows(const HabitatScene& r, const std::vector<DrawRecord>& records, const HabitatPassInputs& in) {
  gpu::Pass pass;
  pass.action.colors[0].load_action = gpu::LoadAction::Clear;
  pass.action.colors[0].clear_value = {0, 0, 0, 0};
  pass.action.depth.load_action = gpu::LoadAction::Clear;
  pass.action.depth.clear_value = 1;
  pass.attachments.colors[0] = in.shadow_attachment;
  pass.attachments.depth_stencil = in.shadow_depth;
  pass.label = "habitat shadow cast";
  gpu::begin_pass(pass);
  if (!r.layered) {
    draw_layer(r, Layer::cast, records, casts_shadow, nullptr, {}, {}, true);
  } else {
    // The highest mark wins whatever the order, so layered frames cast the
    // animals first, highest first (placement y grows downward), and the
    // scenery after them, the bed last: the depth test then spares the
    // coverage reads of what lies below.
    std::vector<DrawRecord> casters(records.begin(), records.end());
    auto rank = [](const DrawRecord& d) {
      if (!is_scenery_kind(d.kind)) return d.frame.placement[1] - 1e6f;
      return d.kind == 3 ? 1e6f : 0.0f;
    };
    std::stable_sort(casters.begin(), casters.end(),
                     [&](const DrawRecord& a, const DrawRecord& b) { return rank(a) < rank(b); });
    draw_layer(r, Layer::cast, casters, casts_shadow, nullptr, {}, {}, true);
  }
  gpu::end_pass();
}

// Averages the cast map over the models' cross filter into the target the
// layered colour programs then read once a pixel.
void filter_shadows(const HabitatScene& r, const HabitatPassInputs& in) {
  full_screen_filter(in.filtered_shadow_attachment, r.shadow_filter, in.shadow_texture, r.sampler,
                     "habitat shadow filter");
}

// The water's colour halfway down, as its program paints it without the
// light shafts. Layered, the water leaves out the pixels where a solid
// model's opaque texel will stand; a semi-transparent edge drawn before
// that model (records go by placement, not by each pixel's depth) is the
// one thing that can still show such a pixel, and it then shows this.
gpu::Color open_water_colour(const WaterPalette& palette, float g, float night) {
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = palette.middle[size_t(i)] * g * 1.15f;
  const float luma = 0.3f * c[0] + 0.55f * c[1] + 0.15f * c[2];
  const float moon[3] = {0.46f, 0.56f, 0.86f};
  for (int i = 0; i < 3; ++i) {
    const float lit = luma * moon[i] + c[i] * 0.22f;
    c[i] = std::clamp(c[i] + (lit - c[i]) * night * 0.85f, 0.0f, 1.0f);
  }
  return {c[0], c[1], c[2], 1.0f};
}

}  // namespace

void draw_habitat(HabitatScene& r, HabitatLife& life, const HabitatPassInputs& in, const HabitatFrameHooks& hooks) {
  if (r.habitat_index < 0 || !in.pass) return;
  const int habitat = r.habitat_index;
  const int scene = habitat + 6;
  const int width = in.pass->swapchain.width, height = in.pass->swapchain.height;
  const float aspect = float(width) / float(std::max(height, 1));
  const float w = relative_width(width, height);
  const float time = in.clock, night = in.night;
  const WaterPalette& palette = r.pack.palette;

  const ClockRect rect = hooks.clock_rect ? hooks.clock_rect(scene, aspect) : ClockRect{};
  update_keep_out(life, aspect, rect);
  const HabitatLight light = habitat_light(palette, night);
  const std::vector<DrawRecord> records = draw_records(r.pack.models, life.animals, habitat, w, time, light.k);

  // One size rule for every pass, the shadow cast included: its map has
  // fewer texels to the unit than the frame has pixels.
  r.unit_rows = r.layered && r.coarse_meshes ? float(height) : 0.0f;
  r.sheet_rows = r.layered ? float(height) : 0.0f;
  const bool filtered = r.layered && in.filtered_shadow_attachment.id && in.filtered_shadow_texture.id;
  read_filtered_shadows(r, filtered);
  const ShadowViews shadows{in.shadow_texture, filtered ? in.filtered_shadow_texture : gpu::View{}};
  auto cast_and_filter = [&] {
    gpu::mark_stage_group("habitat cast");
    if (in.refresh_shadow && in.shadow_attachment.id) cast_shadows(r, records, in);
    // Filtered whether or not the map was cast again: the copy may hold
    // another frame's use of its target.
    if (filtered) filter_shadows(r, in);
  };

  const bool wide = wants_bank(habitat, w);
  if (wide && !r.bank.view.id) load_bank(r.folder, habitat, r.bank);
  const bool bank_bound = wide && r.bank.view.id != 0;

  gpu::Pass main = *in.pass;
  if (r.layered) main.action.colors[0].clear_value = open_water_colour(palette, light.g, night);
  PassPieces pieces;
  pieces.enabled = r.layered;
  pieces.resumed = main;
  pieces.resumed.action.colors[0].load_action = gpu::LoadAction::Load;
  pieces.resumed.action.depth.load_action = gpu::LoadAction::Load;
  // On the software rasteriser the pass that reads the cast map waits until
  // every pass handed over before it is rasterised: layered frames hand the
  // depth layer and the water over first, so that they are rasterised
  // while this thread sets up the casters.
  if (!r.layered) cast_and_filter();
  gpu::begin_pass(main);

  auto solid_kind = [](uint32_t kind) { return kind != 12 && !is_floater_kind(kind); };
  if (r.layered) {
    // Nearest first, so the depth test spares the coverage reads of what
    // they hide; models without an opaque texel would store nothing.
    gpu::mark_stage_group("habitat depth");
    const std::vector<HabitatModel>& models = r.pack.models;
    std::vector<DrawRecord> occluders;
    for (auto record = records.rbegin(); record != records.rend(); ++record)
      if (solid_kind(record->kind) && models[record->model].opaque_texels) occluders.push_back(*record);
    draw_layer(r, Layer::depth, occluders, solid_kind, nullptr, {}, {}, false, &pieces);
  }

  gpu::mark_stage_group("habitat water");
  gpu::apply_pipeline(r.layered ? r.layered_water : r.water);
  gpu::Bindings water;
  water.views[0] = bank_bound ? r.bank.view : (r.pack.models.empty() ? gpu::View{} : r.pack.models[0].view);
  water.samplers[0] = r.sampler;
  gpu::apply_bindings(water);
  apply_block(0, water_palette_block(palette, light, w, time, night, bank_bound));
  gpu::draw(0, 3, 1);
  if (r.layered) {
    gpu::end_pass();
    cast_and_filter();
    gpu::begin_pass(pieces.resumed);
    pieces.triangles = 0;
  }

  const BiomeLight lamp = biome_light(palette, light, night, time, in.graded, r.multisampled);
  gpu::mark_stage_group("habitat backdrop");
  draw_layer(r, Layer::backdrop, records, [](uint32_t kind) { return kind == 12; }, &lamp, shadows,
             in.caustics);

  gpu::mark_stage_group("habitat solid");
  draw_layer(r, Layer::solid, records, solid_kind, &lamp, shadows, in.caustics, false, &pieces);

  gpu::mark_stage_group("habitat clock and plume");
  if (hooks.draw_clock_furnishing) hooks.draw_clock_furnishing(scene, night, time);
  gpu::apply_pipeline(r.plume);
  gpu::apply_bindings({});
  apply_block(0, diffuser_block(habitat, palette, light, w, time, night));
  gpu::draw(0, 6, plume_instances(habitat));

  gpu::mark_stage_group("habitat floaters");
  draw_layer(r, Layer::floater, records, is_floater_kind, &lamp, shadows, in.caustics);

  if (habitat == shell_sands) {
    gpu::apply_pipeline(r.shell_sand);
    gpu::apply_bindings({});
    for (const HabitatAnimal& a : life.animals) {
      if (a.model >= r.pack.models.size()) continue;
      if (const auto puff = sand_puff(a, r.pack.models[a.model], w, time, night)) {
        apply_block(0, *puff);
        gpu::draw(0, 6, 14);
      }
    }
  }

  gpu::mark_stage_group("habitat overlay");
  if (hooks.draw_overlay)
    hooks.draw_overlay(habitat + 1, int(life.animals.size()), palette.upper, night);
  gpu::end_pass();
}

}  // namespace tidemere
