#include "render/water.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace tidemere {

namespace {

void set4(float (&out)[4], float x, float y, float z, float w) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

}  // namespace

WaterFrame water_frame(const FrameView& view, const PackVersion& version, bool natural_colour) {
  WaterFrame w{};
  set4(w.eye_t, camera_eye.x, camera_eye.y, camera_eye.z, view.clock);
  set4(w.right_aspect, camera_right.x, camera_right.y, camera_right.z, view.aspect);
  set4(w.up_fov, camera_up.x, camera_up.y, camera_up.z, camera_half_fov);
  set4(w.forward_dir, camera_forward.x, camera_forward.y, camera_forward.z, 0);
  std::copy(view.light_vp.begin(), view.light_vp.end(), w.floor_light_projection);
  std::copy(view.camera_vp.begin(), view.camera_vp.end(), w.water_vp);
  const float caustics = version.at_least(15) ? 2.0f : version.at_least(14) ? 1.0f : 0.0f;
  set4(w.water_options, 1, version.at_least(9) ? 1.0f : 0.0f, version.at_least(13) ? 1.0f : 0.0f, caustics);
  set4(w.water_light, view.light.x, view.light.y, view.light.z, view.night);
  if (natural_colour) {
    set4(w.water_grade, 1, 1, 1, 0);
    set4(w.sand_grade, 1, 1, 1, 0);
  } else {
    set4(w.water_grade, 1.025f, 1.0f, 1.015f, 0);
    set4(w.sand_grade, 1.11f, 1.07f, 0.88f, 0);
  }
  return w;
}

std::array<uint32_t, 12> water_textures(const PackTextureRoles& r, uint32_t layout_shadow) {
  return {r.column_map,    r.ripple_map, r.grain_map,   r.caustic_map,  layout_shadow, 0,
          r.detail_map,    r.grain_response, r.night_ripples, r.sand_plate, r.sand_relief, r.bed_irradiance};
}

WaterRows water_rows(int width, int height) {
  WaterRows rows;
  if (width <= 0 || height <= 0) return rows;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  // The view direction's height at a row, lowest and highest over the
  // row's columns (the row's centre and both edges bound it: the camera
  // does not roll).
  auto rise = [&](int row, bool highest) {
    const float ndc_y = 1.0f - 2.0f * (static_cast<float>(row) + 0.5f) / static_cast<float>(height);
    float best = highest ? -2.0f : 2.0f;
    for (float ndc_x : {-1.0f, 0.0f, 1.0f}) {
      const Vec3 d = camera_forward + (camera_right * (ndc_x * aspect) + camera_up * ndc_y) * camera_half_fov;
      const float y = d.y / length(d);
      best = highest ? std::max(best, y) : std::min(best, y);
    }
    return best;
  };
  constexpr float level = 0.001f;  // the stage's own horizon band
  constexpr int spare = 2;
  int surface = 0;
  while (surface < height && rise(surface, false) > level) ++surface;
  int sand = height;
  while (sand > 0 && rise(sand - 1, true) < -level) --sand;
  rows.surface_end = std::max(0, surface - spare);
  rows.sand_begin = std::min(height, sand + spare);
  if (rows.sand_begin < rows.surface_end) rows.sand_begin = rows.surface_end;
  // The nearest bed a row sees lies where its view falls most steeply; the
  // relief may raise it by bed_relief_bound.
  auto beyond = [&](int row, float lift, float reach) {
    const float fall = -rise(row, false);
    return fall <= 0.0f || (camera_eye.y - lift) / fall >= reach;
  };
  int fogged = rows.sand_begin;
  while (fogged < height && beyond(fogged, bed_relief_bound, bed_fog_end + 0.01f)) ++fogged;
  rows.fog_end = std::max(rows.sand_begin, fogged - spare);
  // Nearer than bed_depth_reach before the relief, the bed writes its depth.
  int far = rows.surface_end;
  while (far < height && beyond(far, 0.0f, bed_depth_reach + 0.01f)) ++far;
  rows.depth_begin = std::max(rows.surface_end, far - spare);
  return rows;
}

namespace {

gpu::Bindings water_bindings(const GpuScene& scene, int layout) {
  const ReefPipelines& p = scene.pipelines;
  const std::array<uint32_t, 12> textures =
      water_textures(pack_roles(scene), pack_layouts(scene)[layout].shadow_texture);
  gpu::Bindings bind;
  for (int slot = 0; slot < 12; ++slot) bind.views[slot] = pack_texture_view(scene, textures[slot]);
  bind.views[5] = p.shadow_a.texture;
  bind.samplers[0] = p.mirror_sampler;
  bind.samplers[1] = p.material_sampler;
  return bind;
}

// One full-screen draw of a water variant into a map of its own, in a pass
// ahead of the main one; bind: the textures it reads, if any.
void paint_map(gpu::View attachment, const char* label, gpu::Pipeline pipeline, const gpu::Bindings* bind,
               const WaterFrame& frame) {
  full_screen_pass(attachment, pipeline, bind, label, {&frame, sizeof(frame)});
}

// The values of a water frame the bed's depth reads: the camera, the
// frame's shape and whether the bed has its relief; the clock, the light,
// the shadow's projection and the grading stay zero.
WaterFrame bed_depth_inputs(const WaterFrame& f) {
  WaterFrame in{};
  std::copy(f.eye_t, f.eye_t + 3, in.eye_t);
  std::copy(std::begin(f.right_aspect), std::end(f.right_aspect), in.right_aspect);
  std::copy(std::begin(f.up_fov), std::end(f.up_fov), in.up_fov);
  std::copy(f.forward_dir, f.forward_dir + 3, in.forward_dir);
  std::copy(std::begin(f.water_vp), std::end(f.water_vp), in.water_vp);
  in.water_options[2] = f.water_options[2];
  return in;
}

// Whether bed_depth holds the depth this frame's water would compute.
bool bed_depth_holds(const ReefPipelines& p, const WaterFrame& frame, int width, int height) {
  const WaterFrame in = bed_depth_inputs(frame);
  return p.bed_depth_painted && p.bed_depth_width == width && p.bed_depth_height == height &&
         std::memcmp(&in, &p.bed_depth_inputs, sizeof in) == 0;
}

}  // namespace

void draw_shaft_map(const GpuScene& scene, int layout, const FrameView& view, bool natural_colour) {
  const ReefPipelines& p = scene.pipelines;
  if (gpu::query_pipeline_state(p.shafts) != gpu::ResourceState::Valid) return;
  const gpu::Bindings bind = water_bindings(scene, layout);
  paint_map(p.shaft_map.attachment, "light shafts", p.shafts, &bind,
            water_frame(view, pack_version(scene), natural_colour));
}

void prepare_bed_depth(GpuScene& scene, const FrameView& view, bool natural_colour, int width, int height) {
  ReefPipelines& p = scene.pipelines;
  if (gpu::query_pipeline_state(p.bed_depth_paint) != gpu::ResourceState::Valid ||
      gpu::query_pipeline_state(p.water_depth_cached) != gpu::ResourceState::Valid || width <= 0 || height <= 0) {
    return;
  }
  const WaterFrame frame = water_frame(view, pack_version(scene), natural_colour);
  prepare_bed_depth_target(p, width, height);
  if (bed_depth_holds(p, frame, width, height)) return;
  p.bed_depth_painted = false;
  if (gpu::query_view_state(p.bed_depth.attachment) != gpu::ResourceState::Valid ||
      gpu::query_view_state(p.bed_depth.texture) != gpu::ResourceState::Valid) {
    return;
  }
  paint_map(p.bed_depth.attachment, "bed depth", p.bed_depth_paint, nullptr, frame);
  p.bed_depth_painted = true;
  p.bed_depth_inputs = bed_depth_inputs(frame);
}

void draw_water(const GpuScene& scene, int layout, const FrameView& view, bool natural_colour, WaterLayer layer,
                int width, int height) {
  const ReefPipelines& p = scene.pipelines;
  gpu::Bindings bind = water_bindings(scene, layout);
  if (layer == WaterLayer::colour && gpu::query_pipeline_state(p.shafts) == gpu::ResourceState::Valid) {
    bind.views[12] = p.shaft_map.texture;
    bind.samplers[2] = p.shadow_sampler;
  }
  const WaterFrame frame = water_frame(view, pack_version(scene), natural_colour);
  auto draw = [&](gpu::Pipeline pipeline) {
    gpu::apply_pipeline(pipeline);
    gpu::apply_bindings(bind);
    gpu::apply_uniforms(0, {&frame, sizeof(frame)});
    gpu::draw(0, 3, 1);
  };
  if (layer == WaterLayer::whole) {
    draw(p.water);
    return;
  }
  const WaterRows rows = water_rows(width, height);
  if (layer == WaterLayer::depth) {
    // The rows that see no bed near enough keep the cleared far depth.
    gpu::apply_scissor_rect(0, rows.depth_begin, width, height - rows.depth_begin);
    if (bed_depth_holds(p, frame, width, height) &&
        gpu::query_pipeline_state(p.water_depth_cached) == gpu::ResourceState::Valid) {
      bind.views[13] = p.bed_depth.texture;
      bind.samplers[2] = p.shadow_sampler;
      draw(p.water_depth_cached);
    } else {
      draw(p.water_depth);
    }
    gpu::apply_scissor_rect(0, 0, width, height);
    return;
  }
  const int bounds[water_band_count + 1] = {0, rows.surface_end, rows.sand_begin, rows.fog_end, height};
  for (int band = 0; band < water_band_count; ++band) {
    if (bounds[band + 1] <= bounds[band]) continue;
    // By day the variant without the night's terms, where it was made.
    gpu::Pipeline pipeline = p.water_bands[0][band].pipeline;
    const gpu::Pipeline day = p.water_bands[1][band].pipeline;
    if (view.night == 0.0f && gpu::query_pipeline_state(day) == gpu::ResourceState::Valid) pipeline = day;
    gpu::apply_scissor_rect(0, bounds[band], width, bounds[band + 1] - bounds[band]);
    draw(pipeline);
  }
  gpu::apply_scissor_rect(0, 0, width, height);
}

}  // namespace tidemere
