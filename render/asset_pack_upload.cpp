// The GPU half of the aquarium asset pack: uploads what read_asset_pack
// decodes, the moment it is decoded.
#include <algorithm>
#include <cstring>

#include "platform/error.h"
#include "render/asset_pack.h"
#include "render/batch_extent.h"
#include "render/closed_surface.h"
#include "render/pack_upload.h"

namespace tidemere {

int bc3_alpha(const uint8_t* block, int texel) {
  const int a0 = block[0], a1 = block[1];
  uint64_t bits = 0;
  // Bytes 2..7 form a 48-bit little-endian field with 3 bits per texel, so texel 5 uses bits
  // 15..17. The block's last 8 bytes hold colour and are not read.
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
  const int index = static_cast<int>((bits >> (3 * texel)) & 7);
  if (index == 0) return a0;
  if (index == 1) return a1;
  // With a0 the larger, indices 2..7 are six steps between the endpoints: 200 and 60 with index 4
  // give (4 * 200 + 3 * 60) / 7 = 140.
  if (a0 > a1) return ((8 - index) * a0 + (index - 1) * a1) / 7;
  // Otherwise there are four steps, and indices 6 and 7 stand for exactly 0 and 255: 60 and 200
  // with index 3 give (3 * 60 + 2 * 200) / 5 = 116.
  if (index <= 5) return ((6 - index) * a0 + (index - 1) * a1) / 5;
  return index == 6 ? 0 : 255;
}

float lowest_alpha(const DecodedTexture& texture) {
  const std::vector<uint8_t>& b = texture.bytes;
  if (b.empty()) return 0.0f;
  int least = 255;
  if (!texture.bc3) {
    // Alpha is the fourth byte of each RGBA8 texel.
    for (size_t i = 3; i < b.size(); i += 4) least = std::min<int>(least, b[i]);
    return static_cast<float>(least) / 255.0f;
  }
  // All 16 texels of a block count, even the padding of mips smaller than 4x4, so the result may
  // lie below the visible minimum but not above it.
  for (size_t block = 0; block + 16 <= b.size(); block += 16)
    for (int texel = 0; texel < 16; ++texel) least = std::min(least, bc3_alpha(&b[block], texel));
  return static_cast<float>(least) / 255.0f;
}

// Textures are appended, so objects must come in empty for their positions to match the pack's
// texture numbers.
void load_pack_objects(InputStream& in, PackObjects& objects) {
  AssetPackSinks sinks;
  sinks.texture = [&](uint32_t, DecodedTexture& texture) {
    const gpu::PixelFormat format = texture.bc3 ? gpu::PixelFormat::BC3 : gpu::PixelFormat::RGBA8;
    if (!gpu::query_pixelformat(format).sample) fail("GPU cannot sample the aquarium texture format");
    // The entry joins objects before the upload, so release_pack_objects can find whatever was
    // created if a later step throws.
    PackTexture& entry = objects.textures.emplace_back();
    // This has to precede the upload's end, where the texel bytes are dropped.
    entry.lowest_alpha = lowest_alpha(texture);
    ImageUpload upload{texture.width, texture.height, texture.mip_count, format, &texture.bytes, "aquarium texture"};
    if (!make_texture(upload, entry.image, entry.view)) fail("Failed to upload aquarium texture");
    texture.bytes = {};
  };
  // Kept until the batches are known, to find the closed ones.
  std::vector<uint8_t> vertices;
  std::vector<uint32_t> indices;
  sinks.vertices = [&](std::vector<uint8_t>& bytes) {
    vertices = bytes;
    make_immutable_buffer(bytes, false, "GPU buffer allocation failed", objects.vertex_buffer);
  };
  sinks.indices = [&](std::vector<uint8_t>& bytes) {
    // The indices are only copied here, not uploaded: the coarse ones that share their buffer are
    // read later in the pack.
    indices.resize(bytes.size() / 4);
    std::memcpy(indices.data(), bytes.data(), indices.size() * 4);
  };
  // All the sinks run inside this call; after it, vertices and indices are filled.
  AssetPackTables tables = read_asset_pack(in, sinks);
  // One index buffer: the full meshes as stored, then the coarse ones.
  const uint32_t full_count = static_cast<uint32_t>(indices.size());
  indices.insert(indices.end(), tables.coarse.indices.begin(), tables.coarse.indices.end());
  {
    std::vector<uint8_t> bytes(indices.size() * 4);
    std::memcpy(bytes.data(), indices.data(), bytes.size());
    make_immutable_buffer(bytes, true, "GPU buffer allocation failed", objects.index_buffer);
  }
  objects.version = tables.header.version;
  objects.batches = std::move(tables.batches);
  objects.centres = std::move(tables.centres);
  objects.layouts = std::move(tables.layouts);
  objects.draw_order = build_draw_order(objects.batches);
  objects.closed.clear();
  objects.extents.clear();
  objects.coarse.clear();
  objects.coarse_closed.clear();
  std::vector<SurfaceClosure> closures;
  for (const DrawBatch& b : objects.batches) {
    // Each closure is kept under its batch number, because the coarse mesh is judged against that
    // of the full one.
    closures.push_back(surface_closure(vertices, indices, b.first_index, b.index_count));
    objects.closed.push_back(cull_back_faces(closures.back()) ? 1 : 0);
    objects.extents.push_back(batch_extent(vertices, indices, b.first_index, b.index_count));
  }
  for (size_t b = 0; b < tables.coarse.ranges.size(); ++b) {
    const IndexRange& r = tables.coarse.ranges[b];
    // Coarse ranges count from the start of their own section. With 3000 full indices, a range
    // starting at 30 moves to 3030.
    const IndexRange placed{full_count + r.first_index, r.index_count};
    objects.coarse.push_back(placed);
    const bool closed =
        r.index_count > 0 &&
        cull_coarse_back_faces(closures[b], surface_closure(vertices, indices, placed.first_index, placed.index_count));
    objects.coarse_closed.push_back(closed ? 1 : 0);
  }
  objects.roles = resolve_texture_roles(objects.version, tables.header.texture_count, objects.batches);
}

IndexRange batch_range(const PackObjects& objects, uint32_t batch, bool coarse) {
  if (coarse && batch < objects.coarse.size() && objects.coarse[batch].index_count > 0) return objects.coarse[batch];
  // An unknown batch gets an empty range, which draws nothing.
  if (batch >= objects.batches.size()) return {};
  return {objects.batches[batch].first_index, objects.batches[batch].index_count};
}

bool range_closed(const PackObjects& objects, uint32_t batch, bool coarse) {
  // The condition must stay the same as in batch_range, or a mesh would be drawn with the culling
  // flag of the other one.
  if (coarse && batch < objects.coarse.size() && objects.coarse[batch].index_count > 0)
    return batch < objects.coarse_closed.size() && objects.coarse_closed[batch] != 0;
  return batch < objects.closed.size() && objects.closed[batch] != 0;
}

void load_pack_objects(const std::filesystem::path& path, PackObjects& objects) {
  bool opened = false;
  InputStream in = InputStream::open_file(path, &opened);
  if (!opened) fail(cannot_open_pack_message);
  load_pack_objects(in, objects);
}

void release_pack_objects(PackObjects& objects) {
  for (PackTexture& t : objects.textures) {
    // Id 0 marks an object that was never created, as after a load that stopped halfway.
    if (t.view.id) gpu::destroy_view(t.view);
    if (t.image.id) gpu::destroy_image(t.image);
  }
  if (objects.vertex_buffer.id) gpu::destroy_buffer(objects.vertex_buffer);
  if (objects.index_buffer.id) gpu::destroy_buffer(objects.index_buffer);
  // The reset clears the ids too, so a second release does nothing.
  objects = PackObjects{};
}

}  // namespace tidemere
