/*
 * Checks the reading of biome packs, and the helpers that thin out their meshes for drawing. Most
 * tests start from a sample input, change it either before writing or as written bytes, and read
 * it back in memory, comparing the models or the exact error text. A pack is a 48-byte header with
 * the model count at byte 4, then for each model a 24-byte record, its mesh, a 20-byte image
 * header and the texture payload, with an optional coarse section at the end. The later tests
 * leave the file format and work on built index lists, a small texture and a flat sheet.
 */
#include "habitat/biome_pack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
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

// What one read yields: the returned info, and the models in the order in which the sink was
// handed them.
struct ReadBack {
  BiomePackInfo info;
  std::vector<BiomeModelData> models;
};

// Only the texture sink is set. Each model is moved out of the reader's hands there, so whatever
// the tests compare has to be in it by the time that sink runs. If the read throws, the models
// gathered so far are lost with the local result.
ReadBack read_pack(const std::vector<uint8_t>& bytes, int habitat) {
  ReadBack out;
  BiomeSinks sinks;
  sinks.texture = [&](BiomeModelData& m) { out.models.push_back(std::move(m)); };
  InputStream in = stream_of(bytes);
  out.info = read_biome_pack(in, habitat, sinks);
  return out;
}

// The models are thrown away; only the error text counts, empty for a pack that reads well.
std::string pack_error(const std::vector<uint8_t>& bytes, int habitat) {
  return error_text([&] { read_pack(bytes, habitat); });
}

TEST(BiomePack, RoundTripsEveryVersion) {
  for (uint32_t version = 1; version <= 4; ++version) {
    const BiomePackInput input = sample_biome_pack(version, 4);
    const ReadBack back = read_pack(write_biome_pack(input), 4);
    EXPECT_EQ(back.info.version.version, version);
    EXPECT_EQ(back.info.palette.middle, input.palette.middle);
    EXPECT_EQ(back.info.palette.light_base, input.palette.light_base);
    ASSERT_EQ(back.models.size(), input.models.size());
    // The roster lists the positions of the models that are not scenery, in file order. It is
    // rebuilt here from the input kinds.
    std::vector<uint64_t> roster;
    for (size_t m = 0; m < input.models.size(); ++m) {
      const BiomeModelData& got = back.models[m];
      const BiomeModelInput& want = input.models[m];
      EXPECT_EQ(got.kind, want.kind);
      EXPECT_EQ(got.depth, want.depth);
      EXPECT_EQ(got.length, want.length);
      EXPECT_EQ(got.height, want.height);
      // A vertex is 24 bytes and an index 4. The byte comparison below relies on the input arrays
      // having the same layout in memory as in the file.
      ASSERT_EQ(got.vertices.size(), want.vertices.size() * 24);
      EXPECT_EQ(std::memcmp(got.vertices.data(), want.vertices.data(), got.vertices.size()), 0);
      ASSERT_EQ(got.indices.size(), want.indices.size() * 4);
      EXPECT_EQ(std::memcmp(got.indices.data(), want.indices.data(), got.indices.size()), 0);
      // The expected texture is the input put through the same encoder and decoder, not the raw
      // input, so detail lost in encoding does not count as a reading error.
      const EncodedTexture e = encode_texture(want.texture);
      InputStream in = stream_of(e.payload);
      EXPECT_EQ(got.texture.bytes,
                decode_texture(in, e.width, e.height, e.mip_count, e.format, uint32_t(e.payload.size())));
      if (!is_scenery_kind(want.kind)) roster.push_back(m);
    }
    EXPECT_EQ(back.info.roster, roster);
  }
}

TEST(BiomePack, ExpectedRosterSizes) {
  // One row a habitat, one column a version. Habitat 4, for example, wants 3, 5, 6 and 6 models
  // for versions 1 to 4.
  const size_t table[6][4] = {{2, 4, 4, 4}, {2, 4, 4, 4}, {3, 5, 5, 5}, {2, 4, 4, 4}, {3, 5, 6, 6}, {2, 4, 4, 4}};
  for (int h = 0; h < 6; ++h)
    for (uint32_t v = 1; v <= 4; ++v) EXPECT_EQ(expected_roster_size(h, BiomeVersion{v}), table[h][v - 1]) << h << v;
}

TEST(BiomePack, RosterMustMatchTheHabitat) {
  for (uint32_t version = 1; version <= 4; ++version) {
    for (int habitat = 0; habitat < 6; ++habitat) {
      const BiomePackInput input = sample_biome_pack(version, habitat);
      EXPECT_EQ(pack_error(write_biome_pack(input), habitat), "") << version << " " << habitat;
      // One model short and one over give the same error: the count has to match, not just be
      // reached.
      BiomePackInput fewer = input;
      fewer.models.pop_back();
      EXPECT_EQ(pack_error(write_biome_pack(fewer), habitat), "Incomplete habitat animal roster");
      BiomePackInput more = input;
      more.models.push_back(input.models.back());
      EXPECT_EQ(pack_error(write_biome_pack(more), habitat), "Incomplete habitat animal roster");
    }
  }
}

// Field offsets within the first model record of a sample pack.
constexpr size_t model_start = 48;
// Finds the first model's image header, whose words are width, height, mip count, encoding and
// payload size. With a plain mesh it is at 48 + 24 + 96 + 24 = 192. A version 4 mesh has no fixed
// size, so its lanes have to be walked.
size_t image_header(const std::vector<uint8_t>& bytes, uint32_t version) {
  // The first model has 4 vertices and 6 indices.
  if (version != 4) return model_start + 24 + 4 * 24 + 6 * 4;
  size_t at = model_start + 24;
  // Six lanes hold one 4-byte value a vertex (4 here) and three hold one a triangle (2 here). A
  // lane opens with its mode byte, and mode 4 has one byte more before the values. With no lane in
  // mode 4 the header lands at 72 + 6 * 17 + 3 * 9 = 201.
  for (int lane = 0; lane < 6 + 3; ++lane) at += (bytes[at] == 4 ? 2 : 1) + 4 * (lane < 6 ? 4 : 2);
  return at;
}

// The highest kind allowed grows with the version: 12 passes and 13 fails in version 1, while 17
// fails in version 2 and 20 in version 4. In a model record the kind is at byte 0, the vertex
// count at 16 and the index count at 20. Bytes after the last model are tolerated when they do not
// form a coarse section.
TEST(BiomePack, AcceptsAndRejects) {
  struct Case {
    const char* name;
    uint32_t version;
    // Edits the written pack in place, after the writer is done, so it can hold values that do not
    // fit the data around them.
    std::function<void(std::vector<uint8_t>&)> change;
    const char* error;
  } cases[] = {
      {"valid", 4, [](auto&) {}, ""},
      {"magic TDB5", 4, [](auto& b) { b[3] = '5'; }, "Invalid biome pack"},
      {"magic TDB0", 4, [](auto& b) { b[3] = '0'; }, "Invalid biome pack"},
      {"magic TDA4", 4, [](auto& b) { b[2] = 'A'; }, "Invalid biome pack"},
      {"0 models", 4, [](auto& b) { put_u32(b, 4, 0); }, "Invalid biome pack"},
      {"33 models", 4, [](auto& b) { put_u32(b, 4, 33); }, "Invalid biome pack"},
      {"kind 13 in TDB1", 1, [](auto& b) { put_u32(b, model_start, 13); }, "Invalid biome mesh"},
      {"kind 12 in TDB1", 1, [](auto& b) { put_u32(b, model_start, 12); }, ""},
      {"kind 17 in TDB2", 2, [](auto& b) { put_u32(b, model_start, 17); }, "Invalid biome mesh"},
      {"kind 20 in TDB4", 4, [](auto& b) { put_u32(b, model_start, 20); }, "Invalid biome mesh"},
      {"2 vertices", 1, [](auto& b) { put_u32(b, model_start + 16, 2); }, "Invalid biome mesh"},
      {"65536 vertices", 1, [](auto& b) { put_u32(b, model_start + 16, 65536); }, "Invalid biome mesh"},
      {"7 indices", 1, [](auto& b) { put_u32(b, model_start + 20, 7); }, "Invalid biome mesh"},
      {"400002 indices", 1, [](auto& b) { put_u32(b, model_start + 20, 400'002); }, "Invalid biome mesh"},
      {"width 0", 1, [](auto& b) { put_u32(b, image_header(b, 1), 0); }, "Invalid biome material"},
      {"width 2049", 1, [](auto& b) { put_u32(b, image_header(b, 1), 2049); }, "Invalid biome material"},
      {"height 2049", 4, [](auto& b) { put_u32(b, image_header(b, 4) + 4, 2049); }, "Invalid biome material"},
      {"13 mips", 4, [](auto& b) { put_u32(b, image_header(b, 4) + 8, 13); }, "Invalid biome material"},
      {"0 mips", 4, [](auto& b) { put_u32(b, image_header(b, 4) + 8, 0); }, "Invalid biome material"},
      {"encoding 7", 4, [](auto& b) { put_u32(b, image_header(b, 4) + 12, 7); }, "Invalid aquarium texture size"},
      {"bad lane mode", 4, [](auto& b) { b[model_start + 24] = 9; }, "Invalid mesh lane"},
      {"trailing bytes", 4, [](auto& b) { b.insert(b.end(), 64, 1); }, ""},
  };
  // The pack is written anew for each case, so one edit cannot leak into the next.
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = write_biome_pack(sample_biome_pack(c.version, 0));
    c.change(bytes);
    EXPECT_EQ(pack_error(bytes, 0), c.error) << c.name;
  }
}

// Model 0 is scenery, so once model 1 is an animal the roster starts at 1.
TEST(BiomePack, KindThirteenIsAnAnimalFromTdb2) {
  BiomePackInput input = sample_biome_pack(2, 0);
  input.models[1].kind = 13;
  const ReadBack back = read_pack(write_biome_pack(input), 0);
  EXPECT_EQ(back.info.roster.front(), 1u);
  input.version = 1;
  // Version 1 wants two animals in habitat 0, so the pack is cut to three models. That leaves the
  // kind as the thing refused, not the roster.
  input.models.resize(3);
  EXPECT_EQ(pack_error(write_biome_pack(input), 0), "Invalid biome mesh");
}

// The largest and smallest values that must still be accepted, next to the rejected ones above:
// 65535 vertices pass where 65536 fail, and 400000 - 1 = 399999 indices are the most that make
// whole triangles. A 2048-wide image has 12 levels, 2048 = 2^11 down to 1, even when it is 1 high.
TEST(BiomePack, MeshAndImageLimits) {
  struct Case {
    uint32_t vertices, indices, width, height, mips;
    const char* error;
  } cases[] = {
      {4, 6, 2, 2, 1, ""},         {3, 0, 1, 1, 1, ""},          {65535, 3, 1, 1, 1, ""},
      {4, 400'000 - 400'000 % 3, 1, 1, 1, ""}, {4, 6, 2048, 2048, 12, ""}, {4, 6, 2048, 1, 12, ""},
  };
  for (const Case& c : cases) {
    BiomePackInput input = sample_biome_pack(4, 0);
    BiomeModelInput& model = input.models[0];
    model.vertices.resize(c.vertices);
    // Index 0 exists at any vertex count used here, so no case can fail for an index out of range.
    model.indices.assign(c.indices, 0);
    std::vector<EncodedTexture> textures;
    for (const BiomeModelInput& m : input.models) textures.push_back(encode_texture(m.texture));
    // A plain BC3 chain of zeros stands in for a large image.
    textures[0] = {c.width, c.height, c.mips, 1,
                   std::vector<uint8_t>(bc3_chain_size(c.width, c.height, c.mips), 0)};
    EXPECT_EQ(pack_error(write_biome_pack(input, textures), 0), c.error)
        << c.vertices << " vertices, " << c.indices << " indices, " << c.width << "x" << c.height;
  }
}

// Reads a little-endian word. There is no bounds check, so the four bytes must be inside the
// buffer.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Offsets of the lane mode bytes of a lane-coded pack: a cut there ends the
// stream where a lane should start ("Invalid mesh lane").
std::set<size_t> lane_starts(const std::vector<uint8_t>& b) {
  std::set<size_t> starts;
  size_t at = 48;
  // Steps from record to record using the counts stored in each, so it works only on whole, valid
  // version 4 packs without a coarse section.
  for (uint32_t m = 0; m < u32_at(b, 4); ++m) {
    const uint32_t vertices = u32_at(b, at + 16), indices = u32_at(b, at + 20);
    at += 24;
    for (int lane = 0; lane < 9; ++lane) {
      starts.insert(at);
      // With 4 vertices a vertex lane takes 1 + 16 = 17 bytes, or 18 in mode 4.
      at += (b[at] == 4 ? 2 : 1) + 4 * size_t(lane < 6 ? vertices : indices / 3);
    }
    // Skips the 20-byte image header and the payload, whose size is the header's last word, at
    // byte 16.
    at += 20 + u32_at(b, at + 16);
  }
  // Ending exactly at the last byte shows that the walk kept in step with the writer. A wrong lane
  // size would otherwise give false cut positions.
  EXPECT_EQ(at, b.size());
  return starts;
}

// Tries each shorter length from 0 up to one byte less than the whole pack. Version 1 meshes have
// no lanes, so there the set stays empty and each cut has to report an incomplete read.
TEST(BiomePack, EveryTruncationIsIncomplete) {
  for (uint32_t version : {4u, 1u}) {
    const std::vector<uint8_t> bytes = write_biome_pack(sample_biome_pack(version, 2));
    const std::set<size_t> lanes = version == 4 ? lane_starts(bytes) : std::set<size_t>{};
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      const std::string error = pack_error(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)), 2);
      if (lanes.count(cut)) {
        EXPECT_EQ(error, "Invalid mesh lane") << "cut at " << cut;
      } else {
        EXPECT_TRUE(starts_with(error, "Incomplete ")) << "cut at " << cut << ": " << error;
      }
    }
  }
}

// Six bytes with a wrong magic still count as too short, not as an invalid pack. An empty stream
// and a file that cannot be opened give the same text.
TEST(BiomePack, ShortHeaderIsIncompleteBeforeTheMagicIsJudged) {
  EXPECT_EQ(pack_error({'X', 'X', 'X', 'X', 1, 0}, 0), "Incomplete biome asset");
  EXPECT_EQ(pack_error({}, 0), "Incomplete biome asset");
  InputStream missing = InputStream::open_file("/nonexistent/G.tdb");
  EXPECT_EQ(error_text([&] { read_biome_pack(missing, 0, {}); }), "Incomplete biome asset");
}

// Model 1 of the sample pack is a quad of four vertices and two triangles.
BiomePackInput with_coarse(uint32_t version, std::vector<BiomeCoarseMesh> levels) {
  BiomePackInput input = sample_biome_pack(version, 0);
  input.models[1].coarse = std::move(levels);
  return input;
}

// The section comes back as one flat list of entries, by model and then by level, with all indices
// in one shared array. Here entries 0 and 1 are model 1's sizes 64 and 8, and entry 2 belongs to
// model 2.
TEST(BiomePack, CoarseSectionRoundTrips) {
  for (uint32_t version : {4u, 1u}) {
    BiomePackInput input = with_coarse(version, {{64, {0, 1, 3, 0, 3, 2}}, {8, {0, 1, 3}}});
    input.models[2].coarse = {{32, {3, 2, 1}}};
    const BiomePackInfo info = read_pack(write_biome_pack(input), 0).info;
    ASSERT_EQ(info.coarse.entries.size(), 3u) << version;
    const BiomeCoarseEntry& second = info.coarse.entries[1];
    EXPECT_EQ(second.model, 1u);
    EXPECT_EQ(second.unit_pixels, 8.0f);
    // A fatal check, since the range read next is three indices long.
    ASSERT_EQ(second.index_count, 3u);
    EXPECT_EQ(std::vector<uint32_t>(info.coarse.indices.begin() + second.first_index,
                                    info.coarse.indices.begin() + second.first_index + 3),
              (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(info.coarse.entries[2].model, 2u);
  }
  EXPECT_TRUE(read_pack(write_biome_pack(sample_biome_pack(4, 0)), 0).info.coarse.entries.empty());
}

// The section only ever saves work: one that fails a check is dropped and
// the pack reads as without it.
TEST(BiomePack, DamagedCoarseSectionIsIgnored) {
  // NaN compares false with any number, so a test such as "size <= 0 is bad" would let it through.
  const float nan = std::nanf("");
  // The quad has vertices 0 to 3 and six indices of its own, so index 4 is out of range and nine
  // indices are too many. Sizes have to fall strictly, so 8 after 8 is refused like 16 after 8. In
  // the last case the sizes do fall, and only the count of seven levels is wrong.
  const std::vector<std::vector<BiomeCoarseMesh>> bad_levels = {
      {{8, {0, 1, 4}}},                      // a vertex the model does not have
      {{8, {0, 1, 3}}, {8, {0, 3, 2}}},      // not finest first
      {{8, {0, 1, 3}}, {16, {0, 3, 2}}},
      {{8, {0, 1, 3, 0, 3, 2, 0, 1, 2}}},    // longer than the model's own list
      {{8, {}}},                             // empty
      {{0, {0, 1, 3}}},                      // no size
      {{nan, {0, 1, 3}}},
      {{64, {0, 1, 3}}, {32, {0, 1, 3}}, {16, {0, 1, 3}}, {8, {0, 1, 3}}, {4, {0, 1, 3}}, {2, {0, 1, 3}},
       {1, {0, 1, 3}}},                      // more levels than a model may have
  };
  for (size_t c = 0; c < bad_levels.size(); ++c) {
    const ReadBack back = read_pack(write_biome_pack(with_coarse(4, bad_levels[c])), 0);
    EXPECT_TRUE(back.info.coarse.entries.empty()) << "case " << c;
    // The models before the section still arrive in full.
    EXPECT_EQ(back.models.size(), back.info.kinds.size());
  }

  // The section is appended, so the plain pack's size is also the offset where it starts. The
  // first cut below removes it whole and the last is one byte short of its end.
  const std::vector<uint8_t> plain = write_biome_pack(sample_biome_pack(4, 0));
  const std::vector<uint8_t> bytes = write_biome_pack(with_coarse(4, {{8, {0, 1, 3}}}));
  ASSERT_GT(bytes.size(), plain.size());
  for (size_t cut = plain.size(); cut < bytes.size(); ++cut) {
    const std::vector<uint8_t> cut_bytes(bytes.begin(), bytes.begin() + long(cut));
    EXPECT_TRUE(read_pack(cut_bytes, 0).info.coarse.entries.empty()) << "cut at " << cut;
  }
  for (size_t at : {plain.size(), plain.size() + 4}) {  // the magic, then the model count
    std::vector<uint8_t> damaged = bytes;
    damaged[at] ^= 1;
    EXPECT_TRUE(read_pack(damaged, 0).info.coarse.entries.empty()) << "byte " << at;
  }
}

// A second side is the same three vertices in the opposite turning order, from whichever corner it
// starts: 0 2 1 and 2 1 0 both reverse 0 1 2, but 1 2 0 does not. The side met first is kept.
// Triangles without a reverse are moved to the front, and their index count is returned, so the
// list can be split there.
TEST(BiomePack, SecondWindingsLeftOut) {
  // lone: how many of out's indices come from triangles that had no reverse.
  const struct Case {
    std::vector<uint32_t> in, out;
    uint32_t lone;
  } cases[] = {
      {{0, 1, 2, 0, 2, 1}, {0, 1, 2}, 0},                       // a sheet's two sides
      {{0, 1, 2, 2, 1, 0}, {0, 1, 2}, 0},                       // the reverse written from another corner
      {{0, 1, 2, 1, 2, 0}, {0, 1, 2, 1, 2, 0}, 6},              // the same winding twice is not a second side
      {{0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5}, 0},
      {{0, 1, 2, 0, 2, 3}, {0, 1, 2, 0, 2, 3}, 6},              // neighbours stay
      // Body, a sheet whose second side follows it, more body: the body
      // comes first, each part in its order.
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 5, 4, 3, 9, 10, 11, 8, 7, 6}, {0, 1, 2, 9, 10, 11, 3, 4, 5, 6, 7, 8}, 6},
      {{}, {}, 0},
  };
  for (const Case& c : cases) {
    // An empty vector may give a null pointer here, together with a count of 0.
    const OnceATriangle once = without_second_windings(c.in.data(), c.in.size());
    EXPECT_EQ(once.indices, c.out);
    EXPECT_EQ(once.lone_index_count, c.lone);
  }
}

// A 32 x 16 texture, with every level down to 1 x 1 box-filtered, clear but
// for a 2 x 2 spot of alpha 200 at texels 20-21, 4-5.
DecodedTexture spot_texture() {
  DecodedTexture t;
  t.width = 32;
  t.height = 16;
  std::vector<float> alpha(32 * 16, 0.0f);
  for (int y = 4; y < 6; ++y)
    for (int x = 20; x < 22; ++x) alpha[size_t(y * 32 + x)] = 200;
  // Writes a level, then halves it, so 1 x 1 is still written before the loop ends: 32 x 16, 16 x
  // 8, 8 x 4, 4 x 2, 2 x 1, 1 x 1, six in all. The spot sits on even texels, so it is one texel of
  // 200 at 16 x 8, then 50, 12.5 and 3.125. Alpha stays in floats between levels, so rounding does
  // not add up.
  for (int w = 32, h = 16;; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
    for (float a : alpha) t.bytes.insert(t.bytes.end(), {90, 120, 150, uint8_t(std::lround(a))});
    ++t.mip_count;
    if (w == 1 && h == 1) break;
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    std::vector<float> next(size_t(nw * nh));
    // Clamped, because a level one texel high has no second row to average.
    auto at = [&](int x, int y) { return alpha[size_t(std::min(y, h - 1) * w + std::min(x, w - 1))]; };
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x)
        next[size_t(y * nw + x)] =
            0.25f * (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1));
    alpha = std::move(next);
  }
  return t;
}

// A front sheet over x -1..1, y -0.5..0.5 in 4 x 2 cells, texture v down.
struct Sheet {
  std::vector<HabitatVertex> vertices;
  std::vector<uint32_t> indices;
};
// Makes 5 x 3 = 15 vertices and 8 cells of six indices. Over the whole sheet u = (x + 1) / 2 and v
// = 0.5 - y, which the test below uses to check vertices that the cutting made.
Sheet front_sheet() {
  Sheet s;
  for (int r = 0; r <= 2; ++r)
    for (int c = 0; c <= 4; ++c) {
      HabitatVertex v;
      v.position = {-1 + 0.5f * float(c), -0.5f + 0.5f * float(r), -190};
      v.uv = {0.25f * float(c), 1 - 0.5f * float(r)};
      s.vertices.push_back(v);
    }
  for (uint32_t r = 0; r < 2; ++r)
    for (uint32_t c = 0; c < 4; ++c) {
      // A row has five vertices, so a + 5 is the one above a. Cell r = 1, c = 2 gives a = 7 and
      // the triangles 7 8 13 and 7 13 12, both counter-clockwise with y up.
      const uint32_t a = r * 5 + c;
      s.indices.insert(s.indices.end(), {a, a + 1, a + 6, a, a + 6, a + 5});
    }
  return s;
}

// Tells whether a texture point is inside one of a level's rectangles, edges included. It takes
// each run of six indices as one rectangle and uses the bounds of its uv.
bool covers(const SheetLevels& sheet, size_t level, float u, float v) {
  const std::vector<uint32_t>& list = sheet.lists[level];
  for (size_t i = 0; i + 5 < list.size(); i += 6) {
    // The starting bounds lie outside the 0 to 1 range of uv, so the first vertex replaces them.
    float lo[2] = {2, 2}, hi[2] = {-1, -1};
    for (size_t k = 0; k < 6; ++k)
      for (size_t c = 0; c < 2; ++c) {
        lo[c] = std::min(lo[c], sheet.vertices[list[i + k]].uv[c]);
        hi[c] = std::max(hi[c], sheet.vertices[list[i + k]].uv[c]);
      }
    if (u >= lo[0] && u <= hi[0] && v >= lo[1] && v <= hi[1]) return true;
  }
  return false;
}

TEST(BiomePack, StillSheetsDrawOnlyWhatShows) {
  const DecodedTexture texture = spot_texture();
  const Sheet sheet = front_sheet();
  const SheetLevels levels = still_sheet_levels(12, sheet.vertices, sheet.indices, texture);
  // One list for each of the texture's six levels. The sheet is 2 units wide for 32 texels, hence
  // 16 texels a unit.
  ASSERT_EQ(levels.lists.size(), 6u);
  EXPECT_FLOAT_EQ(levels.texels_per_unit, 16);
  // Level 0 holds the spot and what a filtered read beside it reaches, not
  // the far corner; every rectangle lies on the sheet and keeps its winding.
  EXPECT_TRUE(covers(levels, 0, 20.5f / 32, 4.5f / 16));
  // This point is outside the spot, which spans 20 to 22 and 4 to 6. A bilinear read of the 16 x 8
  // level there, at 11.45, 3.45, still takes a little of spot texel 10, 2.
  EXPECT_TRUE(covers(levels, 0, 22.9f / 32, 6.9f / 16));
  EXPECT_FALSE(covers(levels, 0, 2.5f / 32, 12.5f / 16));
  EXPECT_GT(levels.lists[0].size(), 0u);
  // The uncut sheet has 8 cells of six indices; fewer means that clear parts were left out.
  EXPECT_LT(levels.lists[0].size(), 6u * 8);
  for (const std::vector<uint32_t>& list : levels.lists)
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
      const HabitatVertex &a = levels.vertices[list[i]], &b = levels.vertices[list[i + 1]],
                          &c = levels.vertices[list[i + 2]];
      // Twice the signed area of the triangle, positive when it turns the same way as the sheet's
      // own triangles.
      const float turn = (b.position[0] - a.position[0]) * (c.position[1] - a.position[1]) -
                         (c.position[0] - a.position[0]) * (b.position[1] - a.position[1]);
      EXPECT_GT(turn, 0.0f);
      for (const HabitatVertex* p : {&a, &b, &c}) {
        EXPECT_EQ(p->position[2], -190.0f);
        EXPECT_NEAR(p->uv[0], (p->position[0] + 1) / 2, 1e-6f);
        EXPECT_NEAR(p->uv[1], 0.5f - p->position[1], 1e-6f);
      }
    }
  // Spread by the coarser levels, the spot shows over more of the sheet;
  // at 2 x 1 texels it has faded below the cut-off.
  EXPECT_FALSE(covers(levels, 0, 28.5f / 32, 4.5f / 16));
  EXPECT_TRUE(covers(levels, 1, 28.5f / 32, 4.5f / 16));
  EXPECT_TRUE(levels.lists[5].empty());

  // Sheets that move, lean, map their texture otherwise or leave holes get none.
  struct Case {
    const char* what;
    std::function<void(Sheet&, uint32_t&)> change;
  } cases[] = {
      {"sways", [](Sheet& s, uint32_t&) { s.vertices[7].weight = 0.5f; }},
      {"leans", [](Sheet& s, uint32_t&) { s.vertices[0].position[2] = -189; }},
      {"turned texture", [](Sheet& s, uint32_t&) { for (HabitatVertex& v : s.vertices) std::swap(v.uv[0], v.uv[1]); }},
      {"warped texture", [](Sheet& s, uint32_t&) { s.vertices[6].uv[0] += 0.01f; }},
      {"a hole", [](Sheet& s, uint32_t&) { s.indices.resize(s.indices.size() - 6); }},
      {"light shafts", [](Sheet&, uint32_t& kind) { kind = 10; }},
      {"an animal", [](Sheet&, uint32_t& kind) { kind = 1; }},
  };
  // Each case starts again from a good sheet of kind 12, so its one change is the reason that no
  // lists come back.
  for (const Case& c : cases) {
    Sheet changed = front_sheet();
    uint32_t kind = 12;
    c.change(changed, kind);
    EXPECT_TRUE(still_sheet_levels(kind, changed.vertices, changed.indices, texture).lists.empty()) << c.what;
  }
}

// Each halving of the pixels a unit below the texels a unit moves one level on: 16 / 4.1 is still
// under 4 and gives level 1, while 16 / 4 gives 2. The result is held between 0 and the last
// level, so 64 gives 0 and even 0 pixels gives 3. A model without lists gives -1.
TEST(BiomePack, SheetLevelByPixelsAUnit) {
  HabitatModel m;
  EXPECT_EQ(sheet_level(m, 1), -1);
  m.by_level.resize(4);
  m.texels_per_unit = 16;
  const struct {
    float unit_pixels;
    int level;
  } cases[] = {{64, 0}, {16, 0}, {15.9f, 0}, {8, 1}, {4.1f, 1}, {4, 2}, {1, 3}, {0.01f, 3}, {0, 3}};
  for (const auto& c : cases) EXPECT_EQ(sheet_level(m, c.unit_pixels), c.level) << c.unit_pixels;
}

// Habitats 0 to 5 map to the letters G to L in order. The names are compared by content, not by
// pointer.
TEST(BiomePack, FileNames) {
  const char* names[] = {"G.tdb", "H.tdb", "I.tdb", "J.tdb", "K.tdb", "L.tdb"};
  for (int h = 0; h < 6; ++h) EXPECT_STREQ(biome_file_name(h), names[h]);
}

}  // namespace
}  // namespace tidemere
