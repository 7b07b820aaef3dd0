// The GPU half of a habitat pack: buffers and images are made as soon as
// the reader has decoded them.
#include "habitat/biome_pack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include "platform/error.h"
#include "render/pack_upload.h"

namespace tidemere {

bool may_have_opaque_texel(const DecodedTexture& texture) {
  const std::vector<uint8_t>& b = texture.bytes;
  if (!texture.bc3) {
    for (size_t i = 3; i < b.size(); i += 4)
      if (b[i] == 255) return true;
    return false;
  }
  for (size_t block = 0; block + 16 <= b.size(); block += 16) {
    const int a0 = b[block], a1 = b[block + 1];
    if (a0 == 255 || a1 == 255) return true;
    if (a0 > a1) continue;
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(b[block + 2 + i]) << (8 * i);
    for (int texel = 0; texel < 16; ++texel)
      if (((bits >> (3 * texel)) & 7) == 7) return true;
  }
  return false;
}

OnceATriangle without_second_windings(const uint32_t* indices, size_t count) {
  using Triangle = std::array<uint32_t, 3>;
  auto canonical = [](Triangle t) {
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
  };
  // Each kept triangle's place, to mark it a sheet once its reverse turns up.
  std::map<Triangle, size_t> kept;
  std::vector<Triangle> order;
  std::vector<bool> sheet;
  for (size_t i = 0; i + 2 < count; i += 3) {
    const Triangle t{indices[i], indices[i + 1], indices[i + 2]};
    if (const auto reverse = kept.find(canonical({t[0], t[2], t[1]})); reverse != kept.end()) {
      sheet[reverse->second] = true;
      continue;
    }
    kept.emplace(canonical(t), order.size());
    order.push_back(t);
    sheet.push_back(false);
  }
  OnceATriangle out;
  for (bool sheets : {false, true}) {
    for (size_t i = 0; i < order.size(); ++i)
      if (sheet[i] == sheets) out.indices.insert(out.indices.end(), order[i].begin(), order[i].end());
    if (!sheets) out.lone_index_count = uint32_t(out.indices.size());
  }
  return out;
}

namespace {

void append_indices(std::vector<uint8_t>& bytes, const uint32_t* indices, size_t count) {
  const auto* first = reinterpret_cast<const uint8_t*>(indices);
  bytes.insert(bytes.end(), first, first + count * 4);
}

// Each model's coarse lists go into an index buffer of its own, finest
// first, and every list once more without its second windings into
// another, when any has them. full_lists holds each model's full list.
void upload_index_lists(const BiomeCoarseMeshes& coarse, const std::vector<std::vector<uint32_t>>& full_lists,
                        HabitatPack& pack) {
  for (size_t m = 0; m < pack.models.size(); ++m) {
    HabitatModel& model = pack.models[m];
    std::vector<uint8_t> bytes, one_sided;
    bool second_windings = false;
    auto add_one_sided = [&](const uint32_t* indices, size_t count) {
      const OnceATriangle once = without_second_windings(indices, count);
      second_windings = second_windings || once.indices.size() < count;
      const uint32_t first = uint32_t(one_sided.size() / 4), lone = once.lone_index_count;
      model.one_sided.push_back({{first, lone}, {first + lone, uint32_t(once.indices.size()) - lone}});
      append_indices(one_sided, once.indices.data(), once.indices.size());
    };
    if (m < full_lists.size()) add_one_sided(full_lists[m].data(), full_lists[m].size());
    for (const BiomeCoarseEntry& e : coarse.entries) {
      if (e.model != m) continue;
      model.coarse.push_back({e.unit_pixels, uint32_t(bytes.size() / 4), e.index_count});
      append_indices(bytes, coarse.indices.data() + e.first_index, e.index_count);
      add_one_sided(coarse.indices.data() + e.first_index, e.index_count);
    }
    if (!bytes.empty()) make_immutable_buffer(bytes, true, "Biome mesh upload failed", model.coarse_index_buffer);
    if (second_windings && !one_sided.empty())
      make_immutable_buffer(one_sided, true, "Biome mesh upload failed", model.one_sided_index_buffer);
    else
      model.one_sided.clear();
  }
}

}  // namespace

void load_habitat_pack(InputStream& in, int habitat_index, HabitatPack& pack) {
  std::vector<std::vector<uint32_t>> full_lists;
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
    std::vector<uint32_t>& list = full_lists.emplace_back(data.indices.size() / 4);
    if (!list.empty()) std::memcpy(list.data(), data.indices.data(), list.size() * 4);
    data.indices = {};
  };
  sinks.texture = [&](BiomeModelData& data) {
    HabitatModel& model = pack.models.back();
    const DecodedTexture& t = data.texture;
    ImageUpload upload{t.width, t.height, t.mip_count, t.bc3 ? gpu::PixelFormat::BC3 : gpu::PixelFormat::RGBA8,
                       &t.bytes, "habitat texture"};
    if (!make_texture(upload, model.image, model.view)) fail("Biome image upload failed");
    model.opaque_texels = may_have_opaque_texel(t);
    model.whole_coverage = !t.bytes.empty() && lowest_alpha(t) >= 1.0f;
    data.texture.bytes = {};
  };
  BiomePackInfo info = read_biome_pack(in, habitat_index, sinks);
  upload_index_lists(info.coarse, full_lists, pack);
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
    if (m.coarse_index_buffer.id) gpu::destroy_buffer(m.coarse_index_buffer);
    if (m.one_sided_index_buffer.id) gpu::destroy_buffer(m.one_sided_index_buffer);
  }
  pack.models.clear();
  pack.roster.clear();
  pack.version_2_or_later = false;
  pack.palette = {};
}

}  // namespace tidemere
