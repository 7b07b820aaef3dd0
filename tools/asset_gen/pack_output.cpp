/*
 * Flattens the generated meshes into shared vertex and index arrays, converts the textures, and
 * saves finished bytes to disk. pack_input does the gathering and write_aquarium_pack passes its
 * result to the pack writer. Batches keep their order, so batch numbers held by the layouts stay
 * valid after the copy.
 */
#include "tools/asset_gen/pack_output.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tidemere::asset_gen {

namespace {

TextureInput texture_input(const ContentTexture& t) {
  TextureInput in;
  in.image.width = static_cast<uint32_t>(t.image.width);
  in.image.height = static_cast<uint32_t>(t.image.height);
  in.image.pixels = to_rgba8(t.image);
  in.mip_count = t.mip_count;
  switch (t.storage) {
    case TextureStorage::Rgba8: in.format = TextureChoice::Rgba8; break;
    case TextureStorage::WebpLossy:
      in.format = TextureChoice::WebP;
      in.webp_quality = 92;
      break;
    case TextureStorage::WebpLossless:
      in.format = TextureChoice::WebP;
      in.webp_lossless = true;
      break;
  }
  return in;
}

PackVertex packed(const MeshVertex& v) {
  uint8_t bytes[packed_vertex_size];
  pack_vertex(v, bytes);
  PackVertex out;
  static_assert(sizeof(PackVertex) == packed_vertex_size);
  std::memcpy(&out, bytes, packed_vertex_size);
  return out;
}

}  // namespace

AssetPackInput pack_input(const AquariumContent& content) {
  AssetPackInput in;
  in.version = aquarium_pack_version;
  for (const ContentTexture& t : content.textures) in.textures.push_back(texture_input(t));
  for (const ContentBatch& b : content.batches) {
    DrawBatch d;
    // Taken before this batch's indices are appended, so it marks where they will start.
    d.first_index = static_cast<uint32_t>(in.indices.size());
    d.index_count = static_cast<uint32_t>(b.mesh.indices.size());
    d.pigment_texture = b.pigment;
    d.response_texture = b.response;
    d.kind = b.kind;
    d.blended = b.blended;
    d.material_factor = b.material;
    // Mesh indices count from the batch's own first vertex. If 100 vertices are already stored,
    // index 0 becomes 100.
    const uint32_t base = static_cast<uint32_t>(in.vertices.size());
    for (const MeshVertex& v : b.mesh.vertices) in.vertices.push_back(packed(v));
    for (uint32_t i : b.mesh.indices) in.indices.push_back(base + i);
    in.batches.push_back(d);
    IndexRange coarse{static_cast<uint32_t>(in.coarse_indices.size()), static_cast<uint32_t>(b.coarse_indices.size())};
    // The coarse mesh has no vertices of its own; it picks from the same ones, so it needs the
    // same base.
    for (uint32_t i : b.coarse_indices) in.coarse_indices.push_back(base + i);
    // One range and one centre are pushed per batch, so all three arrays share an index.
    in.coarse_ranges.push_back(coarse);
    const Vec3 c = mesh_centre(b.mesh);
    in.centres.push_back(BatchCentre{{c.x, c.y, c.z}});
  }
  in.layouts = content.layouts;
  return in;
}

std::vector<uint8_t> write_aquarium_pack(const AquariumContent& content) { return write_asset_pack(pack_input(content)); }

bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path target(path);
  std::error_code ec;
  // The result in ec is not read here; a directory that is still absent makes fopen fail below.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  const std::filesystem::path temporary = target.string() + ".partial";
  FILE* f = std::fopen(temporary.string().c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so the file is closed even after a short write, and because
  // flushing can still report an error.
  if (std::fclose(f) != 0 || !written) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  std::filesystem::rename(temporary, target, ec);
  return !ec;
}

}  // namespace tidemere::asset_gen
