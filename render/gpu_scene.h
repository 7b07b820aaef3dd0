// The aquarium's GPU objects: the asset pack's textures, buffers and tables
// plus the reef programs, pipelines, samplers and fish shadow targets.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/gpu.h"
#include "render/asset_pack.h"
#include "render/pipelines.h"

namespace tidemere {

struct GpuScene {
  PackObjects pack;
  ReefPipelines pipelines;
};

// Read access for the renderers. A texture number past the pack's list
// gives the empty view, which the graphics layer treats as not bound.
inline gpu::View pack_texture_view(const GpuScene& scene, uint32_t index) {
  return index < scene.pack.textures.size() ? scene.pack.textures[index].view : gpu::View{};
}
inline const PackVersion& pack_version(const GpuScene& scene) { return scene.pack.version; }
inline const std::vector<DrawBatch>& pack_batches(const GpuScene& scene) { return scene.pack.batches; }
inline const std::vector<BatchCentre>& pack_centres(const GpuScene& scene) { return scene.pack.centres; }
inline const std::vector<uint32_t>& pack_draw_order(const GpuScene& scene) { return scene.pack.draw_order; }
inline const std::array<ReefLayout, reef_layout_count>& pack_layouts(const GpuScene& scene) {
  return scene.pack.layouts;
}
inline const PackTextureRoles& pack_roles(const GpuScene& scene) { return scene.pack.roles; }
inline gpu::Buffer pack_vertex_buffer(const GpuScene& scene) { return scene.pack.vertex_buffer; }
inline gpu::Buffer pack_index_buffer(const GpuScene& scene) { return scene.pack.index_buffer; }

// Creates the reef pipelines for a loaded pack (the last step of the load).
inline void create_scene_pipelines(GpuScene& scene, const gpu::Environment& display, bool software_device) {
  create_reef_pipelines(scene.pipelines, display, software_device);
}

// Destroys the reef objects and then the pack's: buffers (index, then
// vertex), then every texture's view and image.
inline void release_gpu_scene(GpuScene& scene) {
  release_reef_pipelines(scene.pipelines);
  PackObjects& pack = scene.pack;
  if (pack.index_buffer.id) gpu::destroy_buffer(pack.index_buffer);
  if (pack.vertex_buffer.id) gpu::destroy_buffer(pack.vertex_buffer);
  pack.index_buffer = {};
  pack.vertex_buffer = {};
  for (auto& t : pack.textures) {
    if (t.view.id) gpu::destroy_view(t.view);
    if (t.image.id) gpu::destroy_image(t.image);
  }
  pack = PackObjects{};
}

}  // namespace tidemere
