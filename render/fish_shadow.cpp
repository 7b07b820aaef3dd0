/*
 * Draws the reef modules and then the fish as the light sees them into shadow_a, and blurs the
 * result through shadow_b and back. The draws share one set of bindings in which only the texture
 * view changes, while each draw applies its own uniforms. The pipeline last set is remembered so
 * that repeats are skipped.
 */
#include "render/fish_shadow.h"

#include "render/frame.h"

namespace tidemere {

namespace {

CasterParams caster(float x, float y, float z, float w) { return {{x, y, z, w}}; }

// from and to must be different targets, since the filter reads one while it writes the other.
void blur(const ReefPipelines& p, const ShadowTarget& from, const ShadowTarget& to, int axis) {
  const FilterParams params = blur_axis(axis);
  full_screen_filter(to.attachment, p.penumbra, from.texture, p.shadow_sampler, "fish shadow blur",
                     {&params, sizeof(params)});
}

}  // namespace

CasterParams module_caster_params(uint32_t kind, const PackVersion& version) {
  // Kind 12 gives (1, 1, 0.48, 0) from version 13 on and (1, 1, 0, 0) before it.
  const bool cut_out = version.at_least(13) && kind >= 10 && kind <= 16;
  return caster(1, 1, cut_out ? 0.48f : 0.0f, 0);
}

CasterParams fish_caster_params(const DrawBatch& batch) {
  const bool blended = batch.blended != 0;
  return caster(batch.material_factor[3], blended ? 0.55f : 1.0f, 0, blended ? 0.0f : 1.0f);
}

FilterParams blur_axis(int pass) {
  // This comes to 2.8 texels on a map 512 wide.
  constexpr float step = 0.00546875f;
  return pass == 1 ? FilterParams{{step, 0, 0, 0}} : FilterParams{{0, step, 0, 0}};
}

void render_fish_shadow(const GpuScene& scene, int layout, std::span<const Fish> fish,
                        std::span<const ObjectFrame> fish_blocks, const FrameView& view) {
  const ReefPipelines& p = scene.pipelines;
  gpu::Pass pass;
  pass.action.colors[0].load_action = gpu::LoadAction::Clear;
  pass.action.colors[0].clear_value = {0, 0, 0, 0};
  pass.action.depth.load_action = gpu::LoadAction::Clear;
  pass.action.depth.clear_value = 1.0f;
  pass.attachments.colors[0] = p.shadow_a.attachment;
  pass.attachments.depth_stencil = p.shadow_depth_view;
  pass.label = "fish shadow casters";
  gpu::begin_pass(pass);

  gpu::Bindings bind;
  bind.vertex_buffers[0] = pack_vertex_buffer(scene);
  bind.index_buffer = pack_index_buffer(scene);
  bind.samplers[0] = p.material_sampler;

  const std::vector<DrawBatch>& batches = pack_batches(scene);
  const PackVersion& version = pack_version(scene);
  // The software device casts with the coarse meshes it draws.
  auto draw = [&](uint32_t b, const ObjectFrame& block, const CasterParams& params) {
    bind.views[0] = pack_texture_view(scene, batches[b].pigment_texture);
    gpu::apply_bindings(bind);
    gpu::apply_uniforms(0, {&block, sizeof(block)});
    gpu::apply_uniforms(1, {&params, sizeof(params)});
    const IndexRange range = batch_range(scene.pack, b, p.coarse_meshes);
    if (range.index_count > 0) gpu::draw(static_cast<int>(range.first_index), static_cast<int>(range.index_count), 1);
  };

  gpu::apply_pipeline(p.caster_opaque);
  gpu::Pipeline applied = p.caster_opaque;
  // applied must always name the pipeline really in force; a switch made without updating it would
  // let a later draw run with the wrong program.
  auto use = [&](gpu::Pipeline pipeline) {
    if (pipeline.id == applied.id) return;
    gpu::apply_pipeline(pipeline);
    applied = pipeline;
  };
  // On the software rasteriser a module painted without transparency casts
  // through the program that neither reads its paint nor discards.
  const std::vector<PackTexture>& textures = scene.pack.textures;
  // A texture index past the list counts as not whole, so such a module keeps the program that
  // reads its paint.
  auto whole = [&](const DrawBatch& batch) {
    return p.layered_opaque && batch.pigment_texture < textures.size() &&
           textures[batch.pigment_texture].lowest_alpha >= 1.0f;
  };
  // layout is used unchecked as an index; draw_scene clamps it before calling.
  for (const ReefModule& module : pack_layouts(scene)[layout].modules) {
    const DrawBatch& batch = batches[module.batch];
    // Uses the same clock and fish as the module's visible draw, so the shadow sways with the
    // module.
    const ObjectFrame block = module_object_frame(module, batch.kind, fish, view.light_vp, view.clock);
    use(whole(batch) ? p.caster_fill : p.caster_opaque);
    draw(module.batch, block, module_caster_params(batch.kind, version));
  }

  for (uint32_t b : pack_draw_order(scene)) {
    const DrawBatch& batch = batches[b];
    // The same test as is_fish_kind in frame.cpp; the two must agree, or fish would be drawn
    // without casting.
    if (!(batch.kind == 1 || batch.kind >= 30)) continue;
    // Opaque fish cover their whole silhouette.
    const gpu::Pipeline pipeline =
        batch.blended ? p.caster_blended : (p.layered_opaque ? p.caster_fill : p.caster_opaque);
    const CasterParams params = fish_caster_params(batch);
    bool pipeline_ready = false;
    // Fish and blocks pair up by index, and the shorter list ends the loop.
    for (size_t i = 0; i < fish.size() && i < fish_blocks.size(); ++i) {
      if (fish[i].mesh_kind != static_cast<int32_t>(batch.kind)) continue;
      // The switch waits for the first fish that uses this batch, so a batch no fish uses costs no
      // pipeline change.
      if (!pipeline_ready && pipeline.id != applied.id) {
        gpu::apply_pipeline(pipeline);
        applied = pipeline;
      }
      pipeline_ready = true;
      draw(b, fish_blocks[i], params);
    }
  }
  gpu::end_pass();

  // The casters' pass must have ended, because this reads its target. Two passes bring the
  // finished map back to shadow_a, the one draw_batch binds; stopping after the first would leave
  // shadow_a unblurred.
  blur(p, p.shadow_a, p.shadow_b, 1);
  blur(p, p.shadow_b, p.shadow_a, 2);
}

}  // namespace tidemere
