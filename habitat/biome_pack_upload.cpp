// The GPU half of a habitat pack: buffers and images are made as soon as
// the reader has decoded them.
#include "habitat/biome_pack.h"
#include "platform/error.h"
#include "render/pack_upload.h"

namespace tidemere {

void load_habitat_pack(InputStream& in, int habitat_index, HabitatPack& pack) {
  BiomeSinks sinks;
  sinks.vertices = [&](BiomeModelData& data) {
    HabitatModel& model = pack.models.emplace_back();
    model.kind = data.kind;
    model.index_count = data.index_count;
    model.depth = data.depth;
    model.length = data.length;
    model.height = data.height;
    make_immutable_buffer(data.vertices, false, "Biome mesh upload failed", model.vertex_buffer);
    data.vertices = {};
  };
  sinks.indices = [&](BiomeModelData& data) {
    // A model without triangles is valid and simply draws nothing; the
    // graphics layer has no empty buffers, so it gets none.
    if (!data.indices.empty())
      make_immutable_buffer(data.indices, true, "Biome mesh upload failed", pack.models.back().index_buffer);
    data.indices = {};
  };
  sinks.texture = [&](BiomeModelData& data) {
    HabitatModel& model = pack.models.back();
    const DecodedTexture& t = data.texture;
    ImageUpload upload{t.width, t.height, t.mip_count, t.bc3 ? gpu::PixelFormat::BC3 : gpu::PixelFormat::RGBA8,
                       &t.bytes, "habitat texture"};
    if (!make_texture(upload, model.image, model.view)) fail("Biome image upload failed");
    data.texture.bytes = {};
  };
  BiomePackInfo info = read_biome_pack(in, habitat_index, sinks);
  pack.version_2_or_later = info.version.version_2_or_later();
  pack.roster = std::move(info.roster);
  pack.palette = info.palette;
}

void load_habitat_pack(const std::filesystem::path& folder, int habitat_index, HabitatPack& pack) {
  InputStream in = InputStream::open_file(folder / biome_file_name(habitat_index));
  load_habitat_pack(in, habitat_index, pack);
}

void release_habitat_pack(HabitatPack& pack) {
  for (HabitatModel& m : pack.models) {
    if (m.view.id) gpu::destroy_view(m.view);
    if (m.image.id) gpu::destroy_image(m.image);
    if (m.vertex_buffer.id) gpu::destroy_buffer(m.vertex_buffer);
    if (m.index_buffer.id) gpu::destroy_buffer(m.index_buffer);
  }
  pack.models.clear();
  pack.roster.clear();
  pack.version_2_or_later = false;
  pack.palette = {};
}

}  // namespace tidemere
