#include "habitat/habitat_draw.h"

#include <algorithm>
#include <vector>

#include "habitat/habitat_blocks.h"
#include "life/habitat_placement.h"

namespace tidemere {

namespace {

void bind_model(const HabitatScene& r, const HabitatModel& m, gpu::View shadows, gpu::View flux) {
  gpu::Bindings b;
  b.vertex_buffers[0] = m.vertex_buffer;
  b.index_buffer = m.index_buffer;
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

void draw_model(const HabitatScene& r, const DrawRecord& record, const BiomeLight* light, gpu::View shadows,
                gpu::View flux) {
  const HabitatModel& m = r.pack.models[record.model];
  if (m.index_count == 0) return;
  bind_model(r, m, shadows, flux);
  apply_block(0, record.frame);
  if (light) apply_block(1, *light);
  gpu::draw(0, int(m.index_count), 1);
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
  gpu::apply_pipeline(r.cast);
  for (DrawRecord record : records) {
    if (!casts_shadow(record.kind)) continue;
    record.frame.lens_time[3] = 1;
    draw_model(r, record, nullptr, {}, {});
  }
  gpu::end_pass();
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

  if (in.refresh_shadow && in.shadow_attachment.id) cast_shadows(r, records, in);

  const bool wide = wants_bank(habitat, w);
  if (wide && !r.bank.view.id) load_bank(r.folder, habitat, r.bank);
  const bool bank_bound = wide && r.bank.view.id != 0;

  gpu::begin_pass(*in.pass);

  gpu::apply_pipeline(r.water);
  gpu::Bindings water;
  water.views[0] = bank_bound ? r.bank.view : (r.pack.models.empty() ? gpu::View{} : r.pack.models[0].view);
  water.samplers[0] = r.sampler;
  gpu::apply_bindings(water);
  apply_block(0, water_palette_block(palette, light, w, time, night, bank_bound));
  gpu::draw(0, 3, 1);

  const BiomeLight lamp = biome_light(palette, light, night, time, in.graded, r.multisampled);
  gpu::apply_pipeline(r.backdrop);
  for (const DrawRecord& record : records)
    if (record.kind == 12) draw_model(r, record, &lamp, in.shadow_texture, in.caustics);

  gpu::apply_pipeline(r.solid);
  for (const DrawRecord& record : records)
    if (record.kind != 12 && !is_floater_kind(record.kind)) draw_model(r, record, &lamp, in.shadow_texture, in.caustics);

  if (hooks.draw_clock_furnishing) hooks.draw_clock_furnishing(scene, night, time);
  gpu::apply_pipeline(r.plume);
  gpu::apply_bindings({});
  apply_block(0, diffuser_block(habitat, palette, light, w, time, night));
  gpu::draw(0, 6, plume_instances(habitat));

  gpu::apply_pipeline(r.floater);
  for (const DrawRecord& record : records)
    if (is_floater_kind(record.kind)) draw_model(r, record, &lamp, in.shadow_texture, in.caustics);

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

  if (hooks.draw_overlay)
    hooks.draw_overlay(habitat + 1, int(life.animals.size()), palette.upper, night);
  gpu::end_pass();
}

}  // namespace tidemere
