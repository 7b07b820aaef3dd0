/*
 * Builds in-memory pack inputs from arithmetic on loop counters, so equal arguments give equal
 * bytes and no asset has to be loaded. The asset, biome and clock packs draw their pictures from
 * one pattern generator; bank images, glyph sheets and finished BC3 faces are filled directly.
 * Formats, sizes and kinds cycle by remainder, so a few entries reach several encoder paths.
 */
#include "tools/formats/sample_files.h"

namespace tidemere {
namespace {

// The byte at i is seed * 37 + i * 11 modulo 256, so seed 1 starts 37, 48, 59, 70. Alpha follows
// the same pattern, stepping by 44 per texel.
RgbaImage tiny_image(uint32_t w, uint32_t h, uint8_t seed) {
  RgbaImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t(seed * 37 + i * 11);
  return image;
}

}  // namespace

AssetPackInput sample_asset_pack(uint32_t version, uint32_t texture_count, uint32_t batch_count) {
  AssetPackInput pack;
  pack.version = version;
  static constexpr TextureChoice choices[] = {TextureChoice::Rgba8, TextureChoice::Bc3, TextureChoice::Rgba8,
                                              TextureChoice::WebP};
  for (uint32_t t = 0; t < texture_count; ++t) {
    // Even t gives height 1 and one mip level, odd t height 2 and two levels, so a second level is
    // a real reduction: t = 5 is 3 x 2 with two levels, as Bc3. The final true selects lossless
    // WebP.
    TextureInput texture{tiny_image(1 + t % 3, 1 + t % 2, uint8_t(t)), 1 + t % 2, choices[t % 4], true};
    pack.textures.push_back(texture);
  }
  for (uint32_t b = 0; b < batch_count; ++b) {
    DrawBatch batch;
    batch.first_index = 3 * b;
    batch.index_count = 3;
    // texture_count must be at least 1, being the divisor here and for the layouts below. The
    // response texture is the next one round: with 7 textures, batch 6 pairs 6 with 0.
    batch.pigment_texture = b % texture_count;
    batch.response_texture = (b + 1) % texture_count;
    batch.kind = b == 0 ? 10 : 1;
    batch.blended = b % 3 == 2 ? 1 : 0;
    batch.material_factor = {1.0f, 0.5f, 0.25f, 0.125f * float(b % 8)};
    pack.batches.push_back(batch);
    pack.centres.push_back({{float(b), 0.5f, -0.25f}});
  }
  // Batch b uses vertices b to b + 2, so the last batch reaches batch_count + 1: 14 batches need
  // 16 vertices and 42 indices.
  for (uint32_t v = 0; v < batch_count + 2; ++v) {
    PackVertex vertex;
    vertex.position = {float(v) / 64, 0.125f * float(v % 5), -0.5f};
    vertex.normal = {0, 127, 0, 0};
    vertex.tangent = {127, 0, 0, -127};
    vertex.uv = {float(v % 2), float(v / 2) / 8};
    vertex.colour = {255, 200, uint8_t(v), 255};
    vertex.motion = {0, 0, uint8_t(v * 9), uint8_t(v * 31)};
    pack.vertices.push_back(vertex);
  }
  for (uint32_t b = 0; b < batch_count; ++b)
    for (uint32_t k = 0; k < 3; ++k) pack.indices.push_back(b + k);
  for (int l = 0; l < reef_layout_count; ++l) {
    ReefModule module;
    module.batch = 0;
    module.model = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1f * float(l), 0.2f, -0.1f, 1};
    module.tint = {1, 0.9f, 0.8f};
    module.box_min = {-0.1f, 0.07f, -0.1f};
    module.box_max = {0.1f, 0.2f, 0.1f};
    pack.layouts[l].shadow_texture = uint32_t(l) % texture_count;
    pack.layouts[l].modules = {module};
  }
  return pack;
}

AssetPackInput with_sample_coarse_section(AssetPackInput pack) {
  pack.coarse_ranges.clear();
  pack.coarse_indices.clear();
  for (uint32_t b = 0; b < pack.batches.size(); ++b) {
    const uint32_t count = b % 2 == 0 ? 3 : 0;
    // Odd batches get a range of count 0, which keeps ranges parallel to batches: the first four
    // are (0, 3), (3, 0), (3, 3), (6, 0).
    pack.coarse_ranges.push_back({uint32_t(pack.coarse_indices.size()), count});
    if (count > 0) pack.coarse_indices.insert(pack.coarse_indices.end(), {b + 1, b + 2, b});
  }
  return pack;
}

BiomePackInput sample_biome_pack(uint32_t version, int habitat_index) {
  BiomePackInput pack;
  pack.version = version;
  pack.palette = {{0.1f, 0.2f, 0.3f}, {0.2f, 0.3f, 0.4f}, {0.3f, 0.4f, 0.5f}, 0.8f};
  const size_t animals = expected_roster_size(habitat_index, BiomeVersion{version});
  static constexpr TextureChoice choices[] = {TextureChoice::Rgba8, TextureChoice::Bc3, TextureChoice::WebP,
                                              TextureChoice::Rgba8};
  for (size_t m = 0; m <= animals; ++m) {
    BiomeModelInput model;
    static constexpr uint32_t animal_kinds[] = {1, 5, 6, 7, 8, 9, 11};
    // The kinds repeat after seven animals, so m = 8 is kind 1 again.
    model.kind = m == 0 ? 12 : animal_kinds[(m - 1) % 7];  // scenery first, then animals
    model.depth = 0.5f * float(m);
    model.length = 1.25f;
    model.height = 0.75f;
    for (uint32_t v = 0; v < 4; ++v)
      model.vertices.push_back({{float(v % 2), float(v / 2), float(m)}, {float(v % 2), float(v / 2)}, 0.25f * float(v)});
    model.indices = {0, 1, 2, 2, 1, 3};
    model.texture = {tiny_image(2 + uint32_t(m % 3), 2, uint8_t(m)), 2, choices[m % 4], true};
    pack.models.push_back(model);
  }
  return pack;
}

std::array<std::vector<uint8_t>, bank_count> sample_bank_images() {
  std::array<std::vector<uint8_t>, bank_count> images;
  for (size_t i = 0; i < bank_count; ++i) images[i].assign(bank_image_size, uint8_t(16 + i));
  return images;
}

LanguagePackInput sample_language_pack(uint32_t height) {
  LanguagePackInput pack;
  for (size_t s = 0; s < language_sheet_count; ++s) {
    LanguageSheetInput& sheet = pack.sheets[s];
    sheet.height = height;
    sheet.glyph_count = accepted_glyph_counts[s % accepted_glyph_counts.size()];
    sheet.coverage.assign(size_t(sheet.width) * height, 0);
    // Two glyphs: a solid bar and a ramp, placed per language.
    sheet.glyphs[0] = {uint16_t(10 * s), 0, 40, uint16_t(height)};
    sheet.glyphs[1] = {500, 1, 300, uint16_t(height > 1 ? height - 1 : 1)};
    for (uint32_t y = 0; y < height; ++y) {
      // The row stride is a literal 1024, so sheet.width must be 1024 too. The bar moves 10
      // columns per sheet; the ramp wraps at 256, starting row 0 at 244 and reaching 0 at x = 512.
      for (uint32_t x = 0; x < 40; ++x) sheet.coverage[y * 1024 + 10 * s + x] = 255;
      for (uint32_t x = 500; x < 800; ++x) sheet.coverage[y * 1024 + x] = uint8_t(x + y * 5);
    }
  }
  return pack;
}

std::array<ClockFaceData, clock_face_count> sample_clock_faces(uint32_t face_height) {
  std::array<ClockFaceData, clock_face_count> faces;
  for (size_t f = 0; f < clock_face_count; ++f) {
    faces[f].width = clock_face_width;
    faces[f].height = face_height;
    faces[f].dial = {0.5f, 0.25f * float(f), 0.1f, 1.0f};
    faces[f].carving = {float(f), 0.75f, 0.0f, 2.0f};
    // BC3 stores 16 bytes per 4 x 4 block, one byte per texel, so this size is exact when both
    // sides are multiples of 4.
    faces[f].bc3.resize(size_t(face_height) * clock_face_width);
    for (size_t i = 0; i < faces[f].bc3.size(); ++i) faces[f].bc3[i] = uint8_t(f * 29 + i * 3);
  }
  return faces;
}

ClockPackInput sample_clock_pack(uint32_t face_height) {
  ClockPackInput pack;
  for (size_t f = 0; f < clock_face_count; ++f) {
    pack.faces[f].image = tiny_image(clock_face_width, face_height, uint8_t(f));
    pack.faces[f].dial = {0.5f, 0.25f * float(f), 0.1f, 1.0f};
    pack.faces[f].carving = {float(f), 0.75f, 0.0f, 2.0f};
  }
  pack.relief = {bubble_relief_width, bubble_relief_height,
                 std::vector<uint8_t>(size_t(bubble_relief_width) * bubble_relief_height)};
  for (size_t i = 0; i < pack.relief.pixels.size(); ++i) pack.relief.pixels[i] = uint8_t(i * 7);
  pack.etch = {clock_etch_width, clock_etch_height, std::vector<uint8_t>(size_t(clock_etch_width) * clock_etch_height)};
  // A slow step plus a cycle of 13: i = 1536 gives 1 + 2 = 3.
  for (size_t i = 0; i < pack.etch.pixels.size(); ++i) pack.etch.pixels[i] = uint8_t(i / 1536 + i % 13);
  return pack;
}

}  // namespace tidemere
