/*
 * Builds asset packs in memory with the sample writer, reads them back through read_asset_pack and
 * checks either the decoded contents or the error text. Byte patches are placed with the offsets
 * of asset_pack_layout. The optional coarse section behind the required ones follows a different
 * rule: damage there loses the coarse meshes but not the pack. Draw order and texture roles are
 * tested on hand-made batch lists without a pack, and the last test goes through a file on disk.
 */
#include "render/asset_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>

#include "render/texture_payload.h"
#include "tests/render/error_text.h"
#include "tools/formats/byte_writer.h"
#include "tools/formats/sample_files.h"

namespace tidemere {
namespace {

using testing::error_text;
using testing::starts_with;
using testing::stream_of;

// Joins both outputs of a read: the tables it returns and the data it hands to the sinks. Vertices
// stay raw, 36 bytes each, and indices 4 bytes each.
struct ReadBack {
  AssetPackTables tables;
  std::vector<DecodedTexture> textures;
  std::vector<uint8_t> vertices, indices;
};

ReadBack read_pack(const std::vector<uint8_t>& bytes) {
  ReadBack out;
  AssetPackSinks sinks;
  // The sinks write into the local result by reference, so they are valid only during this call.
  // The index must equal the number of textures already stored, which pins delivery to 0, 1, 2
  // with no gap or repeat.
  sinks.texture = [&](uint32_t index, DecodedTexture& t) {
    EXPECT_EQ(index, out.textures.size());
    out.textures.push_back(std::move(t));
  };
  sinks.vertices = [&](std::vector<uint8_t>& v) { out.vertices = std::move(v); };
  sinks.indices = [&](std::vector<uint8_t>& i) { out.indices = std::move(i); };
  InputStream in = stream_of(bytes);
  out.tables = read_asset_pack(in, sinks);
  return out;
}

// An empty result means the pack loaded.
std::string pack_error(const std::vector<uint8_t>& bytes) {
  return error_text([&] { read_pack(bytes); });
}

TEST(AssetPack, RoundTripsEveryVersion) {
  for (uint32_t version = 8; version <= 16; ++version) {
    // Versions from 10 on refuse fewer than 14 batches, so 15 lets one sample shape serve the
    // whole loop.
    const AssetPackInput input = sample_asset_pack(version, 9, 15);
    const std::vector<uint8_t> bytes = write_asset_pack(input);
    const ReadBack back = read_pack(bytes);
    const AssetPackTables& t = back.tables;
    EXPECT_EQ(t.header.version.version, version);
    EXPECT_EQ(t.header.texture_count, 9u);
    ASSERT_EQ(t.batches.size(), 15u);
    EXPECT_EQ(std::memcmp(t.batches.data(), input.batches.data(), 15 * sizeof(DrawBatch)), 0);
    for (size_t b = 0; b < 15; ++b) EXPECT_EQ(t.centres[b].centre, input.centres[b].centre);
    // The size is asserted first because memcmp would otherwise read past a shorter buffer. The
    // bytes must match for lane-coded versions too, so the reader has to put the lanes back into
    // whole vertices.
    ASSERT_EQ(back.vertices.size(), input.vertices.size() * 36);
    EXPECT_EQ(std::memcmp(back.vertices.data(), input.vertices.data(), back.vertices.size()), 0);
    ASSERT_EQ(back.indices.size(), input.indices.size() * 4);
    EXPECT_EQ(std::memcmp(back.indices.data(), input.indices.data(), back.indices.size()), 0);
    for (int l = 0; l < reef_layout_count; ++l) {
      EXPECT_EQ(t.layouts[l].shadow_texture, input.layouts[l].shadow_texture);
      ASSERT_EQ(t.layouts[l].modules.size(), 1u);
      EXPECT_EQ(t.layouts[l].modules[0].model, input.layouts[l].modules[0].model);
      EXPECT_EQ(t.layouts[l].modules[0].box_max, input.layouts[l].modules[0].box_max);
      EXPECT_EQ(t.layouts[l].modules[0].tint, input.layouts[l].modules[0].tint);
    }
    ASSERT_EQ(back.textures.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
      // The expected bytes come from encoding the same input and decoding that payload alone. This
      // checks that the pack passes on the right payload and description, not that the encoding
      // preserves pixels.
      const EncodedTexture e = encode_texture(input.textures[i]);
      InputStream in = stream_of(e.payload);
      EXPECT_EQ(back.textures[i].bytes, decode_texture(in, e.width, e.height, e.mip_count, e.format,
                                                       uint32_t(e.payload.size())));
      EXPECT_EQ(back.textures[i].bc3, decodes_to_bc3(e.format));
    }
  }
}

// A valid version-16 pack (9 textures, 15 batches) with one field changed.
struct Patch {
  const char* name;
  uint32_t version;
  // Gets the whole pack and its section offsets; it may overwrite bytes or append some.
  std::function<void(std::vector<uint8_t>&, const AssetPackLayout&)> change;
  // Expected message, or the empty string where the pack must still load.
  const char* error;
};

// Accepted neighbours mark where a range ends: with 9 textures index 8 loads and 9 does not, and
// batch kind 23 loads while 24 does not. The kind lives in the batch record, yet a bad one is
// reported as a module error, because it matters for a batch that a module draws.
TEST(AssetPack, AcceptsAndRejects) {
  // These helpers return closures that hold their arguments by value, since the closures run long
  // after the helper call has returned.
  const auto magic = [](const char* m) {
    return [m](std::vector<uint8_t>& b, const AssetPackLayout&) { std::memcpy(b.data(), m, 4); };
  };
  // Header words follow the 4-byte magic: textures at byte 4, batches at 8, vertices at 12,
  // indices at 16.
  const auto header = [](size_t field, uint32_t value) {
    return [=](std::vector<uint8_t>& b, const AssetPackLayout&) { put_u32(b, 4 + 4 * field, value); };
  };
  const auto desc = [](size_t field, uint32_t value) {  // of texture 0
    return [=](std::vector<uint8_t>& b, const AssetPackLayout&) { put_u32(b, 20 + 4 * field, value); };
  };
  // Words 0 to 4 of a 40-byte batch are first index, index count, pigment texture, response
  // texture and kind. So batch(14, 1, 6) writes 40 * 14 + 4 = 564 bytes into the batches.
  const auto batch = [](size_t index, size_t field, uint32_t value) {
    return [=](std::vector<uint8_t>& b, const AssetPackLayout& l) { put_u32(b, l.batches + 40 * index + 4 * field, value); };
  };
  // Layouts hold one module each: 8 + 104 bytes.
  const auto layout = [](size_t index, size_t field, uint32_t value) {
    return [=](std::vector<uint8_t>& b, const AssetPackLayout& l) { put_u32(b, l.layouts + 112 * index + 4 * field, value); };
  };
  const auto none = [](std::vector<uint8_t>&, const AssetPackLayout&) {};
  const char* header_error = "Invalid native aquarium asset header";
  // The sample has 45 indices, three per batch. Six for batch 14, starting at 42, end at 48, past
  // the last one. A first index of 0xFFFFFFFD plus 3 wraps to 0 in 32 bits, so an end computed
  // that way would look valid. Fifteen mip levels are one more than a side of 8192 can have,
  // halving down to 1.
  const Patch patches[] = {
      {"valid", 16, none, ""},
      {"magic TDL7", 16, magic("TDL7"), header_error},
      {"magic TDLH", 16, magic("TDLH"), header_error},
      {"magic tdlg", 16, magic("tdlG"), header_error},
      {"magic TDLg", 16, magic("TDLg"), header_error},
      {"6 textures", 16, header(0, 6), header_error},
      {"97 textures", 16, header(0, 97), header_error},
      {"0 textures", 16, header(0, 0), header_error},
      {"0 batches", 16, header(1, 0), header_error},
      {"129 batches", 16, header(1, 129), header_error},
      {"1500001 vertices", 16, header(2, 1'500'001), header_error},
      {"6000001 indices", 16, header(3, 6'000'001), header_error},
      {"version 10 with 13 batches", 10, header(1, 13), "Incomplete coral material table"},
      {"version 16 with 13 batches", 16, header(1, 13), "Incomplete coral material table"},
      {"width 0", 16, desc(0, 0), "Invalid texture description"},
      {"width 8193", 16, desc(0, 8193), "Invalid texture description"},
      {"height 0", 16, desc(1, 0), "Invalid texture description"},
      {"height 8193", 16, desc(1, 8193), "Invalid texture description"},
      {"mips 0", 16, desc(2, 0), "Invalid texture description"},
      {"mips 15", 16, desc(2, 15), "Invalid texture description"},
      {"format 6", 16, desc(3, 6), "Invalid aquarium texture size"},
      {"payload size off", 16, desc(4, 11), "Invalid aquarium texture size"},
      {"index_count 4", 16, batch(0, 1, 4), "Invalid draw batch"},
      {"batch past the indices", 16, batch(14, 1, 6), "Invalid draw batch"},
      {"batch ends at the last index", 16, batch(13, 0, 0), ""},
      {"first_index overflows", 16, batch(3, 0, 0xFFFFFFFD), "Invalid draw batch"},
      {"pigment texture 9", 16, batch(2, 2, 9), "Invalid draw batch"},
      {"response texture 9", 16, batch(2, 3, 9), "Invalid draw batch"},
      {"texture 8 is the last", 16, batch(2, 3, 8), ""},
      {"shadow texture 9", 16, layout(5, 0, 9), "Invalid habitat layout"},
      {"shadow texture 8", 16, layout(5, 0, 8), ""},
      {"0 modules", 16, layout(0, 1, 0), "Invalid habitat layout"},
      {"257 modules", 16, layout(3, 1, 257), "Invalid habitat layout"},
      {"module batch 15", 16, layout(1, 2, 15), "Invalid reef module"},
      {"module of kind 3", 16, batch(0, 4, 3), "Invalid reef module"},
      {"module of kind 24", 16, batch(0, 4, 24), "Invalid reef module"},
      {"module of kind 9", 16, batch(0, 4, 9), "Invalid reef module"},
      {"module of kind 23", 16, batch(0, 4, 23), ""},
      {"trailing bytes", 16, [](std::vector<uint8_t>& b, const AssetPackLayout&) { b.insert(b.end(), 100, 0xEE); }, ""},
      {"version 8 plain buffers", 8, none, ""},
  };
  for (const Patch& p : patches) {
    std::vector<uint8_t> bytes = write_asset_pack(sample_asset_pack(p.version, 9, 15));
    // The layout is computed from the intact bytes before the change runs, so patching a header
    // count cannot shift the offsets.
    p.change(bytes, asset_pack_layout(bytes));
    EXPECT_EQ(pack_error(bytes), p.error) << p.name;
  }
}

// Edges of the accepted counts: 7 and 96 textures, 1 and 128 batches. Version 9 loads with a
// single batch, while version 10 fails with 13 and loads with 14.
TEST(AssetPack, CountLimits) {
  struct Case {
    uint32_t version, textures, batches;
    const char* error;
  } cases[] = {
      {9, 7, 1, ""},  {16, 96, 14, ""}, {16, 7, 128, ""}, {10, 7, 13, "Incomplete coral material table"},
      {8, 7, 1, ""},  {10, 7, 14, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pack_error(write_asset_pack(sample_asset_pack(c.version, c.textures, c.batches))), c.error)
        << "version " << c.version << " textures " << c.textures << " batches " << c.batches;
  }
}

// The offsets at which a lane-coded section has a lane mode byte: a cut
// there ends the stream where a lane should start ("Invalid mesh lane").
std::set<size_t> lane_starts(const std::vector<uint8_t>& bytes, const AssetPackLayout& layout) {
  std::set<size_t> starts;
  const auto walk = [&](size_t at, size_t lanes, size_t count) {
    for (size_t k = 0; k < lanes; ++k) {
      starts.insert(at);
      // A lane is its mode byte, one more byte in mode 4, then 4 bytes per value. With 10 values
      // the next lane starts 41 bytes on, or 42 after mode 4.
      at += (bytes[at] == 4 ? 2 : 1) + 4 * count;
    }
  };
  // Reads only the low 16 bits of the counts, so the sample must stay below 65536 vertices and
  // indices.
  const uint32_t vertices = uint32_t(bytes[12] | bytes[13] << 8), indices = uint32_t(bytes[16] | bytes[17] << 8);
  walk(layout.vertices, 9, vertices);
  walk(layout.indices, 3, indices / 3);
  return starts;
}

TEST(AssetPack, EveryTruncationIsIncomplete) {
  for (uint32_t version : {16u, 9u}) {
    const std::vector<uint8_t> bytes = write_asset_pack(sample_asset_pack(version, 8, 14));
    const AssetPackLayout layout = asset_pack_layout(bytes);
    const std::set<size_t> lanes = version == 16 ? lane_starts(bytes, layout) : std::set<size_t>{};
    // No coarse section may follow here, because a cut inside one loads without an error.
    ASSERT_EQ(layout.end, bytes.size());
    // Each cut parses the pack anew, so the time grows roughly with the square of the pack's size.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      const std::string error = pack_error(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
      // Only a missing mode byte gives the lane error. A cut right after it, even before the
      // second byte of a mode 4 lane, must read as incomplete.
      if (lanes.count(cut)) {
        EXPECT_EQ(error, "Invalid mesh lane") << "cut at " << cut;
      } else {
        EXPECT_TRUE(starts_with(error, "Incomplete ")) << "cut at " << cut << ": " << error;
      }
    }
    EXPECT_EQ(pack_error(bytes), "");
  }
}

TEST(AssetPack, TruncatedSectionsNameThePack) {
  const std::vector<uint8_t> bytes = write_asset_pack(sample_asset_pack(8, 7, 14));
  const AssetPackLayout l = asset_pack_layout(bytes);
  // Several cuts leave a record one byte short: 39 of a batch's 40 bytes, 35 of a vertex's 36, 11
  // of a centre's 12, 7 of a layout's first 8. Byte 20 is the end of the header, where the first
  // texture description is missing.
  for (size_t cut : {size_t(0), size_t(19), size_t(20), l.batches + 39, l.vertices + 35, l.indices + 3,
                     l.centres + 11, l.layouts + 7, l.layouts + 111, bytes.size() - 1})
    EXPECT_EQ(pack_error(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut))),
              "Incomplete native aquarium asset pack")
        << "cut at " << cut;
}

TEST(AssetPack, ReadsTheCoarseSection) {
  for (uint32_t version : {16u, 9u}) {
    const AssetPackInput input = with_sample_coarse_section(sample_asset_pack(version, 9, 15));
    const CoarseMeshes coarse = read_pack(write_asset_pack(input)).tables.coarse;
    ASSERT_EQ(coarse.ranges.size(), 15u) << version;
    for (size_t b = 0; b < 15; ++b) {
      EXPECT_EQ(coarse.ranges[b].first_index, input.coarse_ranges[b].first_index) << b;
      EXPECT_EQ(coarse.ranges[b].index_count, input.coarse_ranges[b].index_count) << b;
    }
    EXPECT_EQ(coarse.indices, input.coarse_indices) << version;
  }
  // Without the section, or with a section that fails a check, the pack
  // loads with no coarse meshes.
  const ReadBack plain = read_pack(write_asset_pack(sample_asset_pack(16, 9, 15)));
  EXPECT_TRUE(plain.tables.coarse.ranges.empty());
  EXPECT_TRUE(plain.tables.coarse.indices.empty());
}

TEST(AssetPack, DamagedCoarseSectionsFallBackToTheFullMeshes) {
  // Section offsets: magic, batch count, index count, 15 ranges, then the
  // 8 x 3 indices.
  const auto field = [](size_t offset, uint32_t value) {
    // The end offset excludes the coarse section even when the pack has one, so it is where that
    // section begins.
    return [=](std::vector<uint8_t>& b, const AssetPackLayout& l) { put_u32(b, l.end + offset, value); };
  };
  const auto range = [&](size_t batch, size_t word, uint32_t value) { return field(12 + 8 * batch + 4 * word, value); };
  // This is 132. Version 9 has plain index words here, version 16 the mode byte of the first lane.
  const size_t indices_at = 12 + 8 * 15;
  // The section holds 24 indices. A start of 22 plus 3 ends at 25, and 0xFFFFFFFE plus 3 wraps to
  // 1. Counts 27 and 6000003 are whole triangles, so they must fail on size alone. Six indices for
  // batch 0 exceed the 3 of its full mesh. The fourth index must stay within its own batch's
  // vertices: 4 is kept, 1 and 5 are not.
  struct Case {
    const char* name;
    uint32_t version;
    std::function<void(std::vector<uint8_t>&, const AssetPackLayout&)> change;
    bool kept;
  } cases[] = {
      {"valid", 9, [](std::vector<uint8_t>&, const AssetPackLayout&) {}, true},
      {"magic", 9, [](std::vector<uint8_t>& b, const AssetPackLayout& l) { b[l.end + 3] = 'X'; }, false},
      {"14 batches", 9, field(4, 14), false},
      {"16 batches", 9, field(4, 16), false},
      {"index count not whole triangles", 9, field(8, 23), false},
      {"index count past the limit", 9, field(8, 6'000'003), false},
      {"index count above the indices", 9, field(8, 27), false},
      {"range past the indices", 9, range(14, 0, 22), false},
      {"first index overflows", 9, range(14, 0, 0xFFFFFFFE), false},
      {"range not whole triangles", 9, range(1, 1, 2), false},
      {"range longer than its full mesh", 9, range(0, 1, 6), false},
      {"index below its batch", 9, field(indices_at + 4 * 3, 1), false},
      {"index above its batch", 9, field(indices_at + 4 * 3, 5), false},
      {"index at its batch's last vertex", 9, field(indices_at + 4 * 3, 4), true},
      {"lane-coded indices", 16, [](std::vector<uint8_t>&, const AssetPackLayout&) {}, true},
      {"lane mode out of range", 16, [&](std::vector<uint8_t>& b, const AssetPackLayout& l) { b[l.end + indices_at] = 9; },
       false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = write_asset_pack(with_sample_coarse_section(sample_asset_pack(c.version, 9, 15)));
    c.change(bytes, asset_pack_layout(bytes));
    ReadBack back;
    // If the read threw, back would keep its empty defaults and look like a dropped section. The
    // empty error text and the layout check below rule that out.
    EXPECT_EQ(error_text([&] { back = read_pack(bytes); }), "") << c.name;
    EXPECT_EQ(back.tables.coarse.ranges.size(), c.kept ? 15u : 0u) << c.name;
    EXPECT_EQ(back.tables.coarse.indices.size(), c.kept ? 24u : 0u) << c.name;
    EXPECT_EQ(back.tables.layouts[5].modules.size(), 1u) << c.name;
  }
  // Cut anywhere inside the section, the pack loads without it.
  for (uint32_t version : {16u, 9u}) {
    const std::vector<uint8_t> bytes = write_asset_pack(with_sample_coarse_section(sample_asset_pack(version, 9, 15)));
    const size_t end = asset_pack_layout(bytes).end;
    // The first cut, at the end offset itself, removes the section entirely; later ones leave a
    // part of it.
    for (size_t cut = end; cut < bytes.size(); ++cut) {
      ReadBack back;
      EXPECT_EQ(error_text([&] { back = read_pack(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut))); }), "")
          << "cut at " << cut;
      EXPECT_TRUE(back.tables.coarse.ranges.empty()) << "cut at " << cut;
    }
  }
}

TEST(AssetPack, DrawOrderPutsBlendedBatchesLast) {
  std::vector<DrawBatch> batches(7);
  // Any nonzero value counts as blended, and both groups keep pack order: 1, 3, 6 stay in place
  // although their values are 2, 1, 3.
  const uint32_t blended[] = {0, 2, 0, 1, 0, 0, 3};
  for (size_t i = 0; i < 7; ++i) batches[i].blended = blended[i];
  EXPECT_EQ(build_draw_order(batches), (std::vector<uint32_t>{0, 2, 4, 5, 1, 3, 6}));
}

TEST(AssetPack, TextureRolesFallBackOnOlderVersions) {
  std::vector<DrawBatch> batches(14);
  // Batch 8 supplies the tissue map from version 10 on; 5 differs from the fallback 18, so the
  // table shows which source was used.
  batches[8].pigment_texture = 5;
  // Later roles are counted back from the last texture. Where a version lacks one, an earlier
  // texture stands in: 1 for the night ripples, 2 for the sand maps and bed irradiance.
  struct Case {
    uint32_t version;
    uint32_t grain_response, night_ripples, sand_plate, sand_relief, bed_irradiance, tissue_map;
  } cases[] = {
      // n = 20: n-2 = 18, n-3 = 17, n-4 = 16, n-5 = 15, n-6 = 14, n-7 = 13
      {8, 18, 1, 2, 2, 2, 18},   {9, 17, 1, 2, 2, 2, 18},   {10, 17, 16, 2, 2, 2, 5},
      {13, 17, 16, 15, 2, 2, 5}, {14, 17, 16, 15, 14, 2, 5}, {15, 17, 16, 15, 14, 13, 5},
      {16, 17, 16, 15, 14, 13, 5},
  };
  for (const Case& c : cases) {
    const PackTextureRoles r = resolve_texture_roles(PackVersion{c.version}, 20, batches);
    EXPECT_EQ(r.column_map, 0u);
    EXPECT_EQ(r.ripple_map, 1u);
    EXPECT_EQ(r.grain_map, 2u);
    EXPECT_EQ(r.caustic_map, 3u);
    EXPECT_EQ(r.stone_map, 19u);
    EXPECT_EQ(r.detail_map, 18u);
    EXPECT_EQ(r.grain_response, c.grain_response) << c.version;
    EXPECT_EQ(r.night_ripples, c.night_ripples) << c.version;
    EXPECT_EQ(r.sand_plate, c.sand_plate) << c.version;
    EXPECT_EQ(r.sand_relief, c.sand_relief) << c.version;
    EXPECT_EQ(r.bed_irradiance, c.bed_irradiance) << c.version;
    EXPECT_EQ(r.tissue_map, c.tissue_map) << c.version;
  }
}

TEST(AssetPack, ReadsFromAFile) {
  const std::vector<uint8_t> bytes = write_asset_pack(sample_asset_pack(16));
  const std::string path = std::string(TIDEMERE_BINARY_DIR) + "/asset_pack_test.tdp";
  // The temporary stream is closed at the end of this statement, so the data is written out before
  // the file is opened for reading.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  bool opened = false;
  InputStream in = InputStream::open_file(path, &opened);
  ASSERT_TRUE(opened);
  EXPECT_EQ(in.remaining(), bytes.size());
  EXPECT_EQ(read_asset_pack(in, {}).batches.size(), 14u);
  // The flag is still true from the first open, so this call has to write false itself.
  InputStream missing = InputStream::open_file(path + ".missing", &opened);
  EXPECT_FALSE(opened);
  EXPECT_EQ(error_text([&] { read_asset_pack(missing, {}); }), "Incomplete native aquarium asset pack");
  // On Linux a directory can be opened for reading and fails only when read, so a successful open
  // alone would not prove that this is a file.
  InputStream folder = InputStream::open_file(TIDEMERE_BINARY_DIR, &opened);
  EXPECT_FALSE(opened);
  EXPECT_EQ(folder.remaining(), 0u);
}

}  // namespace
}  // namespace tidemere
