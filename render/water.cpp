#include "render/water.h"

#include <algorithm>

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

void draw_water(const GpuScene& scene, int layout, const FrameView& view, bool natural_colour) {
  const ReefPipelines& p = scene.pipelines;
  gpu::apply_pipeline(p.water);
  const std::array<uint32_t, 12> textures =
      water_textures(pack_roles(scene), pack_layouts(scene)[layout].shadow_texture);
  gpu::Bindings bind;
  for (int slot = 0; slot < 12; ++slot) bind.views[slot] = pack_texture_view(scene, textures[slot]);
  bind.views[5] = p.shadow_a.texture;
  bind.samplers[0] = p.mirror_sampler;
  bind.samplers[1] = p.material_sampler;
  gpu::apply_bindings(bind);
  const WaterFrame frame = water_frame(view, pack_version(scene), natural_colour);
  gpu::apply_uniforms(0, {&frame, sizeof(frame)});
  gpu::draw(0, 3, 1);
}

}  // namespace tidemere
