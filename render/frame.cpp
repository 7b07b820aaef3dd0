#include "render/frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/error.h"
#include "render/bubble_plume.h"
#include "render/fish_shadow.h"
#include "render/water.h"

namespace tidemere {

namespace {

// How many triangles of a layered pass go to the software rasteriser at
// once (see draw_scene).
constexpr uint32_t hand_over_triangles = 16000;

void copy_matrix(float (&out)[16], const Mat4& m) { std::copy(m.begin(), m.end(), out); }

void set4(float (&out)[4], float x, float y, float z, float w) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

bool kind_in(uint32_t kind, uint32_t low, uint32_t high) { return kind >= low && kind <= high; }

bool is_fish_kind(uint32_t kind) { return kind == 1 || kind >= 30; }

constexpr int32_t specimen_kinds[6] = {1, 30, 31, 32, 33, 34};

gpu::View texture_view(const GpuScene& scene, uint32_t index) { return pack_texture_view(scene, index); }

// Whether a batch's coverage (pigment alpha times the factor's alpha) stays
// above the surface program's cut-off everywhere, with a margin for the
// filtering's rounding.
bool batch_covered(const GpuScene& scene, const DrawBatch& batch, int mode) {
  const std::vector<PackTexture>& textures = scene.pack.textures;
  if (batch.pigment_texture >= textures.size()) return false;
  return textures[batch.pigment_texture].lowest_alpha * batch.material_factor[3] >= surface_cutoff(mode) + 0.002f;
}

struct DrawReach {
  bool reaches_bed = true;
  bool rests = false;
};

// What a draw's extent lets its program leave out: the baked shadow and the
// bed's light when no rest position lies within the band above the bed
// (the surface program's near-floor weight is 0 from 0.14 up), and the
// second interpolated position when the vertices keep their rest places
// (floor tiles never move; reef modules move only by sway and pulse; fish
// always bend).
DrawReach draw_reach(const GpuScene& scene, uint32_t batch_index, int object_class, const ObjectFrame& block) {
  const std::vector<BatchExtent>& extents = scene.pack.extents;
  if (batch_index >= extents.size() || extents[batch_index].empty) return {};
  const BatchExtent& extent = extents[batch_index];
  Mat4 model;
  std::copy(std::begin(block.model), std::end(block.model), model.begin());
  constexpr float bed_band = 0.14f, margin = 0.001f;
  DrawReach reach;
  reach.reaches_bed = object_class == floor_tile_class || lowest_height(extent, model) < bed_band + margin;
  reach.rests = object_class == floor_tile_class || (object_class == reef_module_class && extent.still);
  return reach;
}

// Whether a draw may be shaded from the still terms: a surface that never
// moves (see DrawReach::rests) and whose light has no term of its own that
// follows the clock (the pulsing glow of anemones and soft corals).
bool shades_from_terms(const GpuScene& scene, uint32_t batch_index, int object_class, const ObjectFrame& block) {
  const DrawBatch& batch = pack_batches(scene)[batch_index];
  if (batch.blended != 0 || object_class == fish_class) return false;
  const int mode = shading_mode(batch, object_class, pack_version(scene));
  return mode != 3 && mode != 4 && draw_reach(scene, batch_index, object_class, block).rests;
}

template <typename T>
void append_bytes(std::vector<uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// What a still draw's terms are made from: its uniform values without the
// clock, the fish nearby (which move no vertex of a still surface) and the
// fishes' shadow projection, which the frame adds itself.
void append_still_inputs(std::vector<uint8_t>& out, uint32_t still, uint32_t batch, ObjectFrame block,
                         SurfaceFrame surface) {
  std::fill(std::begin(block.motion_time), std::end(block.motion_time), 0.0f);
  block.object_info[2] = block.object_info[3] = 0;
  surface.eye_clock[3] = 0;
  std::fill(std::begin(surface.light_projection), std::end(surface.light_projection), 0.0f);
  append_bytes(out, still);
  append_bytes(out, batch);
  append_bytes(out, block);
  append_bytes(out, surface);
}

}  // namespace

// ---- Uniform values ---------------------------------------------------------

Mat4 fish_model_matrix(const Fish& fish) {
  return scaling(fish.size) * rotation_x(fish.bank) * rotation_z(fish.pitch) * rotation_y(fish.yaw) *
         translation(fish.x, fish.y, fish.z);
}

std::array<Mat4, 3> fish_spine(const BodyBend& bend) {
  const float pivots[3] = {0.012f, -0.054f, -0.102f};
  const float angles[3] = {bend.midbody, bend.peduncle, bend.tail};
  std::array<Mat4, 3> joint;
  for (int i = 0; i < 3; ++i) {
    joint[i] = translation(-pivots[i], 0, 0) * rotation_y(angles[i]) * translation(pivots[i], 0, 0);
  }
  std::array<Mat4, 3> spine;
  spine[0] = joint[0];
  spine[1] = joint[1] * spine[0];
  spine[2] = joint[2] * spine[1];
  return spine;
}

ObjectFrame fish_object_frame(const Fish& fish, const Mat4& vp, float clock) {
  ObjectFrame block{};
  copy_matrix(block.vp, vp);
  copy_matrix(block.model, fish_model_matrix(fish));
  const std::array<Mat4, 3> spine = fish_spine(body_bend(fish));
  for (int i = 0; i < 3; ++i) copy_matrix(block.spine[i], spine[i]);
  set4(block.motion_time, clock, fish.fin_phase, fish.breath_phase, fish.turn);
  set4(block.object_info, fish_class, fish.drive, 0, 0);
  return block;
}

std::array<float, 2> module_push(const ReefModule& module, std::span<const Fish> fish) {
  const Vec3 c{(module.box_min[0] + module.box_max[0]) * 0.5f, (module.box_min[1] + module.box_max[1]) * 0.5f,
               (module.box_min[2] + module.box_max[2]) * 0.5f};
  std::array<float, 2> push{0, 0};
  for (const Fish& f : fish) {
    const float w = std::clamp(1.0f - length(position(f) - c) / 0.28f, 0.0f, 1.0f) * f.speed * 0.12f;
    push[0] += std::cos(f.yaw) * w;
    push[1] -= std::sin(f.yaw) * w;
  }
  return push;
}

ObjectFrame module_object_frame(const ReefModule& module, uint32_t kind, std::span<const Fish> fish,
                                const Mat4& vp, float clock) {
  ObjectFrame block{};
  copy_matrix(block.vp, vp);
  std::copy(module.model.begin(), module.model.end(), block.model);
  const float cx = (module.box_min[0] + module.box_max[0]) * 0.5f;
  const float cz = (module.box_min[2] + module.box_max[2]) * 0.5f;
  set4(block.motion_time, clock + 5.1f * cx + 4.7f * cz, 0, 0, 0);
  const std::array<float, 2> push = kind == 19 ? module_push(module, fish) : std::array<float, 2>{0, 0};
  set4(block.object_info, reef_module_class, kind == 22 ? 2.0f : 0.0f, push[0], push[1]);
  return block;
}

ObjectFrame floor_tile_frame(const Mat4& model, const PackVersion& version, const Mat4& vp, float clock) {
  ObjectFrame block{};
  copy_matrix(block.vp, vp);
  copy_matrix(block.model, model);
  set4(block.motion_time, clock, 0, 0, 0);
  set4(block.object_info, floor_tile_class, version.at_least(10) ? 1.0f : 0.0f, 0, 0);
  return block;
}

std::vector<Mat4> floor_tile_models(const PackVersion& version, float aspect) {
  if (!version.at_least(9)) return {identity_matrix()};
  constexpr float tile = 0.3f;
  auto tile_model = [&](int i, int j) {
    const int o = (i + j) & 1;
    return rotation_y(static_cast<float>(o) * std::numbers::pi_v<float>) *
           translation(static_cast<float>(j + o) * tile, 0, static_cast<float>(i + o) * tile);
  };
  std::vector<Mat4> models;
  for (int i = -2; i <= 1; ++i) {
    for (int j = -3; j <= 2; ++j) models.push_back(tile_model(i, j));
  }
  // Tile j spans x from 0.3 j to 0.3 (j + 1). The 6 x 4 core reaches the
  // edges of a 16:9 view; a wider view sees more sand at its sides, so each
  // row visible on screen grows by pairs of tiles until it spans the view at
  // its far edge, where the view is widest.
  const float reach_aspect = std::min(aspect, widest_floor_aspect);
  const float tan_half = std::tan(camera_half_fov);
  const Vec3 bottom_ray = camera_forward - camera_up * tan_half;
  const float bottom_z = camera_eye.z + bottom_ray.z * (camera_eye.y / -bottom_ray.y);
  for (int i = -2; i <= 1; ++i) {
    const float far_z = static_cast<float>(i) * tile;
    if (far_z > bottom_z) continue;  // the whole row lies below the frame
    const float depth = dot(Vec3{0, 0, far_z} - camera_eye, camera_forward);
    const float reach = depth * tan_half * reach_aspect;
    for (int j = 3; static_cast<float>(j) * tile < reach; ++j) {
      models.push_back(tile_model(i, j));
      models.push_back(tile_model(i, -j - 1));
    }
  }
  return models;
}

int shading_mode(const DrawBatch& batch, int object_class, const PackVersion& v) {
  const uint32_t kind = batch.kind;
  int mode = 0;
  if (v.at_least(9) && kind_in(kind, 10, 16)) {
    mode = 1;
  } else if (v.at_least(9) && kind == 18) {
    mode = 2;
  } else if (kind_in(kind, 20, 23)) {
    mode = 3;
  }
  if (object_class == fish_class && batch.blended == 0) mode = 9;
  if (v.at_least(13) && kind_in(kind, 10, 16)) mode = 7;
  if (v.at_least(12) && kind == 17) mode = 5;
  if (v.at_least(12) && kind == 19) mode = 6;
  if (v.at_least(14) && kind == 22) mode = 8;
  if (v.at_least(11) && (kind == 20 || kind == 23)) mode = 4;
  return mode;
}

int coverage_flag(const PackVersion& version) { return version.at_least(10) ? 1 : 0; }

std::array<float, 4> surface_grading(const DrawBatch& batch, int object_class, const PackVersion& v,
                                     bool natural_colour) {
  if (natural_colour) return {1, 1, 1, 0};
  const uint32_t kind = batch.kind;
  if (v.at_least(11) && (kind == 20 || kind == 23)) return {1.055f, 0.92f, 1.02f, 0};
  if (v.at_least(9) && kind_in(kind, 10, 16)) return {1.1f, 1.05f, 1.04f, 0};
  if ((v.at_least(9) && kind == 18) || kind_in(kind, 20, 23)) return {1.13f, 1.16f, 1.17f, 0};
  if (object_class == fish_class) return {1.17f, 0.97f, 0.9f, 0};
  if (object_class == floor_tile_class) return {1.11f, 1.07f, 0.88f, 0};
  return {1.23f, 1.2f, 1.35f, 0};
}

SurfaceFrame surface_frame(const DrawBatch& batch, int object_class, std::array<float, 3> tint,
                           const PackVersion& version, bool natural_colour, const FrameView& view) {
  SurfaceFrame s{};
  const std::array<float, 4>& f = batch.material_factor;
  set4(s.material_factor, f[0] * tint[0], f[1] * tint[1], f[2] * tint[2], f[3]);
  set4(s.eye_clock, camera_eye.x, camera_eye.y, camera_eye.z, view.clock);
  float membrane = f[3] > 0.5f ? static_cast<float>(batch.blended) : 0.0f;
  if (object_class == fish_class && batch.blended == 0 && f[0] < 0.01f) membrane = -1;
  const bool fish = object_class == fish_class;
  set4(s.optics, static_cast<float>(object_class), fish ? 0.48f : 0.18f, fish ? 0.8f : 0.65f, membrane);
  const std::array<float, 4> g = surface_grading(batch, object_class, version, natural_colour);
  set4(s.grading, g[0], g[1], g[2], g[3]);
  copy_matrix(s.light_projection, view.light_vp);
  const float relief = version.at_least(14) ? 2.0f : version.at_least(12) ? 1.0f : 0.0f;
  set4(s.surface_options, 1, static_cast<float>(shading_mode(batch, object_class, version)),
       static_cast<float>(coverage_flag(version)), relief);
  set4(s.tank_light, view.light.x, view.light.y, view.light.z, view.night);
  return s;
}

// ---- Frame ------------------------------------------------------------------

Extent snapshot_extent(int width, int height) {
  const double pixels = static_cast<double>(std::max(width, 1)) * static_cast<double>(std::max(height, 1));
  const double m = std::min(1.0, std::sqrt(2'073'600.0 / pixels));
  return {std::max(1, static_cast<int>(std::lround(m * width))), std::max(1, static_cast<int>(std::lround(m * height)))};
}

float snapshot_opacity(double fade_timer) {
  const float s = std::clamp(static_cast<float>(fade_timer * 0.5), 0.0f, 1.0f);
  return s * s * (3 - 2 * s);
}

std::vector<ObjectFrame> fish_object_frames(std::span<const Fish> fish, const Mat4& vp, float clock) {
  std::vector<ObjectFrame> blocks;
  blocks.reserve(fish.size());
  for (const Fish& f : fish) blocks.push_back(fish_object_frame(f, vp, clock));
  return blocks;
}

void sort_back_to_front(std::vector<BlendedDraw>& draws) {
  std::stable_sort(draws.begin(), draws.end(),
                   [](const BlendedDraw& a, const BlendedDraw& b) { return a.depth > b.depth; });
}

bool fish_uses_batch(const Fish& fish, const DrawBatch& batch) {
  return is_fish_kind(batch.kind) && static_cast<int32_t>(batch.kind) == fish.mesh_kind;
}

std::vector<BlendedDraw> blended_fish_draws(std::span<const Fish> fish, const std::vector<DrawBatch>& batches,
                                            const std::vector<uint32_t>& order,
                                            const std::vector<BatchCentre>& centres) {
  std::vector<BlendedDraw> draws;
  for (size_t i = 0; i < fish.size(); ++i) {
    for (uint32_t b : order) {
      if (!fish_uses_batch(fish[i], batches[b]) || batches[b].blended == 0) continue;
      const std::array<float, 3>& c = centres[b].centre;
      const Vec3 world = transform_point({c[0], c[1], c[2]}, fish_model_matrix(fish[i]));
      draws.push_back({b, static_cast<int>(i), dot(world - camera_eye, camera_forward)});
    }
  }
  sort_back_to_front(draws);
  return draws;
}

OverlayState overlay_state(const Aquarium& aquarium) {
  const SceneDirector& d = aquarium.director;
  OverlayState o;
  const int scene = d.pending_scene >= 0 ? d.pending_scene : d.scene;
  o.habitat_shown = d.rotating ? 7 : (scene < first_habitat_scene ? 0 : scene - 5);
  o.population_class = level_of_count(d.count);
  o.lighting_mode = static_cast<int>(d.lighting);
  o.camera = d.camera;
  o.microphone = d.microphone;
  o.language = d.language;
  o.debug_input = d.debug_input;
  o.gesture_mode = d.gesture_mode;
  return o;
}

void render_frame(ReefRenderer& renderer, Aquarium& aquarium, const gpu::Swapchain& target) {
  if (aquarium.director.pending_scene >= 0) {
    capture_snapshot(renderer, aquarium, target);
    apply_pending_scene(aquarium);
  }
  Snapshot& snap = renderer.snapshot;
  if (aquarium.fade_timer <= 0 && snap.view.id) {
    gpu::destroy_view(snap.view);
    gpu::destroy_image(snap.image);
    snap.view = {};
    snap.image = {};
  }
  snap.opacity = snapshot_opacity(aquarium.fade_timer);
  renderer.overlay = overlay_state(aquarium);

  gpu::Pass pass;
  pass.swapchain = target;
  pass.label = "main";
  draw_scene(renderer, aquarium, pass);
  gpu::commit();
  mark_frame_rendered(aquarium);
}

void capture_snapshot(ReefRenderer& renderer, Aquarium& aquarium, const gpu::Swapchain& target) {
  const Extent size = snapshot_extent(target.width, target.height);
  const int samples = std::max(1, target.sample_count);
  auto image = [&](gpu::PixelFormat format, int sample_count, const char* label) {
    gpu::ImageDesc desc;
    desc.width = size.width;
    desc.height = size.height;
    desc.format = format;
    desc.sample_count = sample_count;
    desc.render_target = true;
    desc.label = label;
    return gpu::make_image(desc);
  };
  const gpu::Image colour = image(target.color_format, samples, "snapshot colour");
  const gpu::Image depth = image(target.depth_format, samples, "snapshot depth");
  const gpu::Image resolve = samples > 1 ? image(target.color_format, 1, "snapshot resolve") : gpu::Image{};
  const gpu::Image single = samples > 1 ? resolve : colour;
  const gpu::View colour_view = gpu::make_view({gpu::ViewKind::ColorAttachment, colour, 0, 0, "snapshot colour"});
  const gpu::View depth_view = gpu::make_view({gpu::ViewKind::DepthStencilAttachment, depth, 0, 0, "snapshot depth"});
  const gpu::View resolve_view =
      samples > 1 ? gpu::make_view({gpu::ViewKind::ResolveAttachment, resolve, 0, 0, "snapshot resolve"}) : gpu::View{};
  const gpu::View texture = gpu::make_view({gpu::ViewKind::Texture, single, 0, 0, "snapshot"});

  auto ok = [](gpu::View v) { return gpu::query_view_state(v) == gpu::ResourceState::Valid; };
  const bool valid = ok(colour_view) && ok(depth_view) && ok(texture) && (samples == 1 || ok(resolve_view));
  if (valid) {
    renderer.snapshot.capturing = true;
    gpu::Pass pass;
    pass.swapchain = target;
    pass.swapchain.width = size.width;
    pass.swapchain.height = size.height;
    pass.swapchain.sample_count = samples;
    pass.attachments.colors[0] = colour_view;
    pass.attachments.resolves[0] = resolve_view;
    pass.attachments.depth_stencil = depth_view;
    pass.label = "snapshot";
    draw_scene(renderer, aquarium, pass);
    renderer.snapshot.capturing = false;
  }

  for (gpu::View v : {colour_view, depth_view, resolve_view}) {
    if (v.id) gpu::destroy_view(v);
  }
  for (gpu::Image i : {colour, depth, resolve}) {
    if (i.id && i.id != single.id) gpu::destroy_image(i);
  }
  Snapshot& snap = renderer.snapshot;
  if (snap.view.id) gpu::destroy_view(snap.view);
  if (snap.image.id) gpu::destroy_image(snap.image);
  if (valid) {
    snap.image = single;
    snap.view = texture;
    snap.aspect = static_cast<float>(size.width) / static_cast<float>(size.height);
    aquarium.fade_timer = 2.0;
  } else {
    if (texture.id) gpu::destroy_view(texture);
    if (single.id) gpu::destroy_image(single);
    snap.image = {};
    snap.view = {};
    aquarium.fade_timer = 0.0;
  }
}

namespace {

Extent pass_extent(const gpu::Pass& pass) { return {pass.swapchain.width, pass.swapchain.height}; }

void draw_overlay(const ReefRenderer& renderer, const Aquarium& aquarium, int scene, float night) {
  if (!renderer.hooks.draw_overlay) return;
  OverlayDraw o;
  o.habitat_number = scene < first_habitat_scene ? 0 : scene - 5;
  o.population = aquarium.director.count;
  o.night = night;
  o.snapshot = &renderer.snapshot;
  renderer.hooks.draw_overlay(o);
}

void draw_habitat_scene(ReefRenderer& renderer, const Aquarium& aquarium, const gpu::Pass& pass, int scene) {
  if (!renderer.hooks.draw_habitat) {
    // Without a habitat renderer the targets still get a defined frame:
    // open water.
    gpu::Pass clear = pass;
    clear.action.colors[0].clear_value = {0.0f, 0.16f, 0.4f, 1.0f};
    gpu::begin_pass(clear);
    gpu::end_pass();
    return;
  }
  const GpuScene& s = renderer.scene;
  HabitatPassInputs in;
  in.pass = &pass;
  in.scene = scene;
  in.clock = wrapped_clock(aquarium.clock);
  in.night = night_factor(aquarium.director.blend);
  in.graded = !renderer.natural_colour;
  in.shadow_attachment = s.pipelines.shadow_a.attachment;
  in.shadow_texture = s.pipelines.shadow_a.texture;
  in.shadow_depth = s.pipelines.shadow_depth_view;
  in.filtered_shadow_attachment = s.pipelines.shadow_b.attachment;
  in.filtered_shadow_texture = s.pipelines.shadow_b.texture;
  const PackTextureRoles& roles = pack_roles(s);
  in.caustics = texture_view(s, pack_version(s).at_least(15) ? roles.bed_irradiance : 3);
  in.refresh_shadow = true;
  gpu::mark_stage_group("habitat");
  renderer.hooks.draw_habitat(in);
}

// Brings the still terms up to date with this frame where they can be:
// they are painted when this frame's inputs differ from the ones they hold
// but match the previous frame's. Whether the frame's still surfaces shade
// from them. `each_still` calls its argument with every still draw.
template <typename EachStill>
bool prepare_still_terms(ReefRenderer& renderer, int layout, Extent size, const FrameView& view,
                         EachStill&& each_still) {
  ReefPipelines& p = renderer.scene.pipelines;
  if (!p.still_terms || p.display.sample_count > 1) return false;
  const GpuScene& s = renderer.scene;
  const PackVersion& version = pack_version(s);
  const std::vector<DrawBatch>& batches = pack_batches(s);
  std::vector<uint8_t> inputs;
  append_bytes(inputs, size);
  append_bytes(inputs, layout);
  // The meshes drawn decide which pixels each surface covers.
  append_bytes(inputs, p.coarse_meshes);
  append_bytes(inputs, p.cull_closed);
  each_still([&](uint32_t b, const ObjectFrame& block, int object_class, std::array<float, 3> tint, uint32_t still) {
    const SurfaceFrame surface = surface_frame(batches[b], object_class, tint, version, renderer.natural_colour, view);
    append_still_inputs(inputs, still, b, block, surface);
  });
  StillTerms& t = p.terms;
  // The same inputs mean the same draws, whose programs were found made
  // when the terms were painted.
  if (t.painted && inputs == t.inputs) return true;
  if (inputs != t.last_inputs) {
    t.last_inputs = std::move(inputs);
    return false;
  }
  // Both programs of every still draw must exist before any is used.
  bool made = true;
  each_still([&](uint32_t b, const ObjectFrame& block, int object_class, std::array<float, 3>, uint32_t) {
    const DrawReach reach = draw_reach(s, b, object_class, block);
    const bool culled = p.cull_closed && range_closed(s.pack, b, p.coarse_meshes);
    for (int terms = 1; terms <= 2; ++terms) {
      const SurfaceVariant& v = surface_variant(p, object_class, shading_mode(batches[b], object_class, version),
                                                coverage_flag(version), false, culled, view.night == 0.0f,
                                                reach.reaches_bed, reach.rests, terms);
      made = made && gpu::query_pipeline_state(v.pipeline) == gpu::ResourceState::Valid;
    }
  });
  if (!made) {
    // A program the driver will not make stays unmade: draw as usual from now on.
    p.still_terms = false;
    return false;
  }
  if (!prepare_still_terms_target(p, size.width, size.height)) {
    p.still_terms = false;
    return false;
  }
  gpu::mark_stage_group("still terms");
  gpu::Pass pass;
  for (int i = 0; i < 3; ++i) {
    pass.attachments.colors[i] = t.attachments[i];
    pass.action.colors[i].clear_value = {};
  }
  pass.attachments.depth_stencil = t.depth;
  pass.label = "still terms";
  gpu::begin_pass(pass);
  gpu::Pipeline applied;
  each_still([&](uint32_t b, const ObjectFrame& block, int object_class, std::array<float, 3> tint, uint32_t still) {
    draw_batch(renderer, layout, b, block, object_class, tint, view, applied, OpaqueLayer::terms, still);
  });
  gpu::end_pass();
  t.inputs = std::move(inputs);
  t.last_inputs.clear();
  t.painted = true;
  return true;
}

}  // namespace

void draw_scene(ReefRenderer& renderer, Aquarium& aquarium, const gpu::Pass& main_pass) {
  const int scene = aquarium.director.scene;
  if (scene >= first_habitat_scene) {
    draw_habitat_scene(renderer, aquarium, main_pass, scene);
    return;
  }
  const GpuScene& s = renderer.scene;
  const int layout = std::clamp(scene, 0, reef_layout_count - 1);
  const Extent size = pass_extent(main_pass);
  const FrameView view = frame_view(size.width, size.height, aquarium.clock, aquarium.director.blend);
  const std::vector<Fish>& fish = aquarium.school.fish;

  const std::vector<ObjectFrame> light_blocks = fish_object_frames(fish, view.light_vp, view.clock);
  std::vector<ObjectFrame> blocks = light_blocks;
  for (ObjectFrame& b : blocks) std::copy(view.camera_vp.begin(), view.camera_vp.end(), b.vp);
  auto fish_shadow = [&] {
    gpu::mark_stage_group("fish shadow");
    render_fish_shadow(s, layout, fish, light_blocks, view);
  };

  // On the software rasteriser the vertex work of every pass runs on this
  // thread, and the raster threads start on a pass only once it is handed
  // over; a pass that reads a map drawn before it waits until every pass
  // handed over so far is rasterised. So a layered frame draws its depth
  // layer before the shadow map (the map waits for it while this thread
  // goes on), and hands long passes over in pieces, so the raster threads
  // work on one piece while the next is set up.
  const bool layered = s.pipelines.layered_opaque;
  if (!layered) fish_shadow();
  // The water bands of a layered frame read the light shafts from a small
  // map, painted first so that it is done long before they read it.
  if (layered) {
    gpu::mark_stage_group("light shafts");
    draw_shaft_map(s, layout, view, renderer.natural_colour);
    prepare_bed_depth(renderer.scene, view, renderer.natural_colour, size.width, size.height);
  }
  const PackVersion& version = pack_version(s);
  const std::vector<DrawBatch>& batches = pack_batches(s);
  const std::vector<uint32_t>& order = pack_draw_order(s);
  const std::vector<Mat4> tiles = floor_tile_models(version, view.aspect);
  // Floor tiles, reef modules, then every fish's opaque batches. Layered,
  // the nearest fish come first, so the depth test spares the shading of
  // the ones they hide (the depth test alone decides what is seen).
  const std::vector<ReefModule>& modules = pack_layouts(s)[layout].modules;
  std::vector<size_t> module_order(modules.size());
  for (size_t i = 0; i < modules.size(); ++i) module_order[i] = i;
  auto module_depth = [&](size_t i) {
    const ReefModule& m = modules[i];
    const Vec3 c{(m.box_min[0] + m.box_max[0]) * 0.5f, (m.box_min[1] + m.box_max[1]) * 0.5f,
                 (m.box_min[2] + m.box_max[2]) * 0.5f};
    return dot(c - camera_eye, camera_forward);
  };
  if (layered) {
    std::stable_sort(module_order.begin(), module_order.end(),
                     [&](size_t a, size_t b) { return module_depth(a) < module_depth(b); });
  }
  std::vector<size_t> fish_order(fish.size());
  for (size_t i = 0; i < fish.size(); ++i) fish_order[i] = i;
  if (layered) {
    std::stable_sort(fish_order.begin(), fish_order.end(), [&](size_t a, size_t b) {
      return dot(position(fish[a]) - camera_eye, camera_forward) < dot(position(fish[b]) - camera_eye, camera_forward);
    });
  }
  // Each opaque draw, with its number among the still surfaces (0 for the
  // rest): the layout's modules from 1, then the floor's draws.
  enum class Layer { depth, colour, terms };
  auto each_opaque = [&](Layer layer, auto&& draw) {
    const char* labels[3][3] = {{"floor depth", "modules depth", "fish depth"},
                                {"floor", "modules", "fish"},
                                {"floor terms", "modules terms", ""}};
    const char* const* label = labels[static_cast<int>(layer)];
    auto still_number = [&](uint32_t b, int object_class, const ObjectFrame& block, size_t index) {
      return shades_from_terms(s, b, object_class, block) ? static_cast<uint32_t>(index + 1) : 0u;
    };
    auto floor = [&] {
      gpu::mark_stage_group(label[0]);
      size_t index = modules.size();
      for (uint32_t b : order) {
        if (batches[b].kind != 3) continue;
        for (const Mat4& model : tiles) {
          const ObjectFrame block = floor_tile_frame(model, version, view.camera_vp, view.clock);
          draw(b, block, floor_tile_class, std::array<float, 3>{1, 1, 1},
               still_number(b, floor_tile_class, block, index++));
        }
      }
    };
    // Layered, the floor follows the reef standing on it.
    if (!layered) floor();
    gpu::mark_stage_group(label[1]);
    for (size_t m : module_order) {
      const ReefModule& module = modules[m];
      const ObjectFrame block =
          module_object_frame(module, batches[module.batch].kind, fish, view.camera_vp, view.clock);
      draw(module.batch, block, reef_module_class, module.tint,
           still_number(module.batch, reef_module_class, block, m));
    }
    if (layered) floor();
    if (layer == Layer::terms) return;
    gpu::mark_stage_group(label[2]);
    for (size_t i : fish_order) {
      for (uint32_t b : order) {
        if (!fish_uses_batch(fish[i], batches[b]) || batches[b].blended != 0) continue;
        draw(b, blocks[i], fish_class, std::array<float, 3>{1, 1, 1}, 0u);
      }
    }
  };
  // The still surfaces shade from their light terms when the terms hold
  // this frame's (painting them first when the frame's inputs have held
  // since the last one).
  const bool from_terms = layered && prepare_still_terms(renderer, layout, size, view, [&](auto&& draw) {
    each_opaque(Layer::terms, [&](uint32_t b, const ObjectFrame& block, int object_class, std::array<float, 3> tint,
                                  uint32_t still) {
      if (still != 0) draw(b, block, object_class, tint, still);
    });
  });
  gpu::Pass pass = main_pass;
  pass.action.colors[0].clear_value = {0.0f, 0.16f, 0.4f, 1.0f};
  gpu::begin_pass(pass);
  gpu::Pipeline applied;
  gpu::Pass resumed = pass;
  resumed.action.colors[0].load_action = gpu::LoadAction::Load;
  resumed.action.depth.load_action = gpu::LoadAction::Load;
  uint32_t piece_triangles = 0;
  // Between two pieces the fish shadow map may be drawn (see above).
  auto hand_over = [&](bool shadow_map_between = false) {
    gpu::end_pass();
    if (shadow_map_between) fish_shadow();
    gpu::begin_pass(resumed);
    applied = {};
    piece_triangles = 0;
  };
  auto count_piece = [&](uint32_t triangles) {
    piece_triangles += triangles;
    if (piece_triangles >= hand_over_triangles) hand_over();
  };
  gpu::mark_stage_group("water");
  draw_water(s, layout, view, renderer.natural_colour, layered ? WaterLayer::depth : WaterLayer::whole, size.width,
             size.height);
  if (layered) hand_over();

  if (layered) {
    // Depth first for the surfaces that may discard; the rest draw their
    // own depth with their colour.
    const int coverage = coverage_flag(version);
    each_opaque(Layer::depth, [&](uint32_t b, const ObjectFrame& block, int object_class, std::array<float, 3> tint,
                                  uint32_t) {
      const int mode = shading_mode(batches[b], object_class, version);
      if (!surface_may_discard(object_class, mode, coverage)) return;
      draw_batch(renderer, layout, b, block, object_class, tint, view, applied, OpaqueLayer::depth);
      count_piece(batch_range(s.pack, b, s.pipelines.coarse_meshes).index_count / 3);
    });
    hand_over(true);
    each_opaque(Layer::colour, [&](uint32_t b, const ObjectFrame& block, int object_class, std::array<float, 3> tint,
                                   uint32_t still) {
      draw_batch(renderer, layout, b, block, object_class, tint, view, applied, OpaqueLayer::colour,
                 from_terms ? still : 0);
      count_piece(batch_range(s.pack, b, s.pipelines.coarse_meshes).index_count / 3);
    });
    hand_over();
    gpu::mark_stage_group("water colour");
    draw_water(s, layout, view, renderer.natural_colour, WaterLayer::colour, size.width, size.height);
    applied = {};
  } else {
    each_opaque(Layer::colour, [&](uint32_t b, const ObjectFrame& block, int object_class, std::array<float, 3> tint,
                                   uint32_t) {
      draw_batch(renderer, layout, b, block, object_class, tint, view, applied);
    });
  }
  std::vector<BlendedDraw> blended = blended_fish_draws(fish, batches, order, pack_centres(s));

  // Clock furnishings stand in the tank among the reef and fish.
  gpu::mark_stage_group("clock and plume");
  if (renderer.hooks.draw_clock_furnishing) {
    renderer.hooks.draw_clock_furnishing(scene, view.night, view.clock);
    applied = {};
  }
  draw_bubble_plume(s, layout, view);
  applied = {};

  gpu::mark_stage_group("blended fish");
  for (const BlendedDraw& d : blended) {
    draw_batch(renderer, layout, d.batch, blocks[static_cast<size_t>(d.fish)], fish_class, {1, 1, 1}, view, applied);
  }

  gpu::mark_stage_group("overlay");
  draw_overlay(renderer, aquarium, scene, view.night);
  gpu::end_pass();
}

void draw_batch(ReefRenderer& renderer, int layout, uint32_t batch_index, const ObjectFrame& block,
                int object_class, std::array<float, 3> tint, const FrameView& view, gpu::Pipeline& applied,
                OpaqueLayer layer, uint32_t still) {
  const GpuScene& s = renderer.scene;
  const DrawBatch& batch = pack_batches(s)[batch_index];
  const PackVersion& version = pack_version(s);
  ReefPipelines& p = renderer.scene.pipelines;
  const bool coarse = p.coarse_meshes;
  const bool culled = p.cull_closed && !batch.blended && range_closed(s.pack, batch_index, coarse);
  gpu::Pipeline pipeline = batch.blended ? p.habitat_blended : culled ? p.habitat_opaque_culled : p.habitat_opaque;
  if (!batch.blended && layer == OpaqueLayer::depth) {
    // A batch whose coverage never falls below the cut-off needs no test.
    const bool covered = batch_covered(s, batch, shading_mode(batch, object_class, version));
    pipeline = covered ? (culled ? p.surface_fill_culled : p.surface_fill)
                       : (culled ? p.surface_depth_culled : p.surface_depth);
  }
  const bool surface_layer = layer == OpaqueLayer::colour || layer == OpaqueLayer::terms;
  const int terms = batch.blended ? 0 : layer == OpaqueLayer::terms ? 1 : (layer == OpaqueLayer::colour && still) ? 2 : 0;
  if ((!batch.blended && surface_layer) || (batch.blended && p.layered_opaque)) {
    const int mode = shading_mode(batch, object_class, version);
    const DrawReach reach = draw_reach(s, batch_index, object_class, block);
    const SurfaceVariant& v = surface_variant(p, object_class, mode, coverage_flag(version), batch.blended != 0, culled,
                                              view.night == 0.0f, reach.reaches_bed, reach.rests, terms);
    // Without the variant the general program draws after the depth layer
    // (which then also holds the surfaces that never discard).
    const gpu::Pipeline general =
        batch.blended ? p.habitat_blended : v.may_discard ? p.surface_colour : p.surface_marking;
    pipeline = gpu::query_pipeline_state(v.pipeline) == gpu::ResourceState::Valid ? v.pipeline : general;
  }
  if (pipeline.id != applied.id) {
    gpu::apply_pipeline(pipeline);
    applied = pipeline;
  }
  const PackTextureRoles& roles = pack_roles(s);
  const uint32_t kind = batch.kind;
  const bool own_stone = (version.at_least(12) && (kind == 17 || kind == 18)) ||
                         (version.at_least(14) && (kind == 19 || kind == 22));

  gpu::Bindings bind;
  bind.vertex_buffers[0] = pack_vertex_buffer(s);
  bind.index_buffer = pack_index_buffer(s);
  bind.views[0] = texture_view(s, batch.pigment_texture);
  bind.views[1] = texture_view(s, batch.response_texture);
  bind.views[2] = texture_view(s, roles.caustic_map);
  bind.views[3] = texture_view(s, pack_layouts(s)[layout].shadow_texture);
  bind.views[4] = p.shadow_a.texture;
  bind.views[5] = texture_view(s, roles.detail_map);
  bind.views[6] = texture_view(s, own_stone ? batch.pigment_texture : roles.stone_map);
  bind.views[7] = texture_view(s, roles.tissue_map);
  bind.samplers[0] = p.material_sampler;
  bind.samplers[1] = p.mirror_sampler;
  if (terms == 2) {
    for (int i = 0; i < 3; ++i) bind.views[8 + i] = p.terms.textures[i];
  }
  gpu::apply_bindings(bind);

  SurfaceFrame surface = surface_frame(batch, object_class, tint, version, renderer.natural_colour, view);
  // The still surface's number, which its terms carry.
  if (terms != 0) surface.grading[3] = static_cast<float>(still);
  gpu::apply_uniforms(0, {&block, sizeof(block)});
  gpu::apply_uniforms(1, {&surface, sizeof(surface)});
  const IndexRange range = batch_range(s.pack, batch_index, coarse);
  if (range.index_count > 0) gpu::draw(static_cast<int>(range.first_index), static_cast<int>(range.index_count), 1);
}

void place_reef_specimen(std::vector<Fish>& fish, int index, float angle) {
  if (index < -1 || index > 5) fail("Invalid reef specimen for capture");
  if (index == -1) {
    fish.clear();
    return;
  }
  fish.resize(1);
  Fish& f = fish[0];
  f.mesh_kind = specimen_kinds[index];
  set_position(f, camera_eye + camera_forward * 0.98f);
  f.yaw = -angle;
  f.pitch = 0;
  f.bank = 0;
  f.turn = 0;
  f.drive = 0;
  f.size = 1.22f;
}

void place_specimen(ReefRenderer& renderer, Aquarium& aquarium, int index, float angle) {
  if (aquarium.director.scene >= first_habitat_scene) {
    if (renderer.hooks.place_habitat_specimen) renderer.hooks.place_habitat_specimen(index, angle);
    return;
  }
  place_reef_specimen(aquarium.school.fish, index, angle);
  // The specimen stands far nearer the camera than the school ever comes,
  // nearer than the coarse meshes are made for: it shows the full ones.
  renderer.scene.pipelines.coarse_meshes = false;
}

void release(ReefRenderer& renderer) {
  Snapshot& snap = renderer.snapshot;
  if (snap.view.id) gpu::destroy_view(snap.view);
  if (snap.image.id) gpu::destroy_image(snap.image);
  snap = {};
  if (renderer.hooks.release_overlay) renderer.hooks.release_overlay();
  if (renderer.hooks.release_habitat) renderer.hooks.release_habitat();
  release_gpu_scene(renderer.scene);
  gpu::shutdown();
}

}  // namespace tidemere
