// Writes writer-made seed files for every fuzz target into
// <corpus>/<target>/, so each target starts from inputs that pass its
// reader and mutates into the corners from there.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/formats/byte_writer.h"
#include "tools/formats/lane_writer.h"
#include "tools/formats/sample_files.h"

namespace {

using namespace tidemere;

void save(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

std::vector<uint8_t> prefixed(uint8_t first, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out{first};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (uint32_t version : {8u, 10u, 16u})
    save(root / "asset_pack_fuzz", "v" + std::to_string(version), write_asset_pack(sample_asset_pack(version, 7, 14)));
  for (uint32_t version = 1; version <= 4; ++version)
    for (int habitat : {0, 4})
      save(root / "biome_pack_fuzz", "v" + std::to_string(version) + "h" + std::to_string(habitat),
           prefixed(uint8_t(habitat), write_biome_pack(sample_biome_pack(version, habitat))));
  // The atlas cut after its first image: enough for habitat 0, short for the rest.
  std::vector<uint8_t> atlas = write_bank_atlas_bc1(sample_bank_images());
  atlas.resize(16 + bank_image_size / 8);
  save(root / "bank_atlas_fuzz", "header", prefixed(0, atlas));
  save(root / "language_pack_fuzz", "sheets", write_language_pack(sample_language_pack(2)));
  std::vector<uint8_t> clock = write_clock_pack(sample_clock_faces(4), sample_clock_pack(4).relief,
                                                sample_clock_pack(4).etch);
  clock.resize(4 + 7 * (44 + 4 * 384) + 100);
  save(root / "clock_pack_fuzz", "faces", clock);
  for (auto [format, choice] : {std::pair{0, TextureChoice::Rgba8}, {1, TextureChoice::Bc3},
                                {2, TextureChoice::SharedAlpha}, {3, TextureChoice::WebP},
                                {4, TextureChoice::SharedAlphaEndpoints}, {5, TextureChoice::SharedAlphaPlanes}}) {
    RgbaImage image{12, 8, std::vector<uint8_t>(12 * 8 * 4)};
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = i % 4 == 3 ? (i / 4 % 12 < 6 ? 255 : 0) : uint8_t(i * 5);
    const EncodedTexture t = encode_texture({image, 3, choice, true});
    std::vector<uint8_t> seed = {12, 0, 8, 0, 3, uint8_t(t.format), 0, 0};
    seed.insert(seed.end(), t.payload.begin(), t.payload.end());
    save(root / "texture_payload_fuzz", "format" + std::to_string(format), seed);
  }
  std::vector<uint8_t> elements;
  for (uint32_t i = 0; i < 30; ++i) {
    append_u32(elements, 100 + i);
    append_f32(elements, float(i) / 8);
    append_u32(elements, 100 + i * 2);
  }
  std::vector<uint8_t> lanes = {12, 30, 0};
  const std::vector<uint8_t> coded = encode_lanes(elements, 12);
  lanes.insert(lanes.end(), coded.begin(), coded.end());
  save(root / "mesh_payload_fuzz", "lanes", lanes);
  // Regression: a buffer of no elements still has its three mode bytes (the
  // decoder once offset a null output pointer for it).
  save(root / "mesh_payload_fuzz", "no-elements", {12, 0, 0, 1, 2, 4, 0});
  const auto text = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  save(root / "replay_fuzz", "every-kind",
       text("0 person 0.5 0.4\n0.5 hand 0.25 0.75 0.9\n1 wave 0 1\n1 clap 0.5 0.5\n2 knock 1 0 1\n"
            "3 left 0.3 0.5 0.9\n4 right 0.7 0.5\n5 push 0.5 0.5 0\n6 beckon 0.5 0.6\n7 farewell 0.5 0.5\n"
            "\t \r\n8 motion 0.6 0.5 -0.4 0.1\n8.25 motion 0.6 0.5 2 -2\n"));
  save(root / "replay_fuzz", "motion", text("3.25\tmotion 0.6 0.5 -0.4 0.1\r\n"));
  return 0;
}
