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
  save(root / "asset_pack_fuzz", "v16coarse", write_asset_pack(with_sample_coarse_section(sample_asset_pack(16, 7, 14))));
  for (uint32_t version = 1; version <= 4; ++version)
    for (int habitat : {0, 4})
      save(root / "biome_pack_fuzz", "v" + std::to_string(version) + "h" + std::to_string(habitat),
           prefixed(uint8_t(habitat), write_biome_pack(sample_biome_pack(version, habitat))));
  // The atlas target reads [habitat + 1][body fraction][header]: a full body
  // for the first and the last habitat, a body cut inside the first image.
  const std::vector<uint8_t> atlas = write_bank_atlas_bc1(sample_bank_images());
  const std::vector<uint8_t> atlas_header(atlas.begin(), atlas.begin() + 16);
  for (auto [habitat, body] : {std::pair{0, 255}, {4, 255}, {0, 1}}) {
    std::vector<uint8_t> seed{uint8_t(habitat + 1), uint8_t(body)};
    seed.insert(seed.end(), atlas_header.begin(), atlas_header.end());
    save(root / "bank_atlas_fuzz", "habitat" + std::to_string(habitat) + "-body" + std::to_string(body), seed);
  }
  save(root / "language_pack_fuzz", "sheets", write_language_pack(sample_language_pack(2)));
  // The clock target reads [etch fraction][the pack up to its etch]: a whole
  // pack of 4-row faces, and one whose etch is cut short.
  const ClockPackInput clock_input = sample_clock_pack(4);
  std::vector<uint8_t> clock = write_clock_pack(sample_clock_faces(4), clock_input.relief, clock_input.etch);
  clock.resize(clock.size() - size_t(clock_etch_width) * clock_etch_height);
  save(root / "clock_pack_fuzz", "whole", prefixed(255, clock));
  save(root / "clock_pack_fuzz", "short-etch", prefixed(100, clock));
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
  save(root / "settings_store_fuzz", "plain", text("[aquarium]\nscene=4\ncount=28\nlighting=2\nfps=60\n"));
  save(root / "settings_store_fuzz", "foreign",
       text("\xEF\xBB\xBF; mine\r\n[window]\r\nx=5\r\n\r\n[AQUARIUM]\r\n Scene = \"9\"\r\nextra=1\r\n[aquarium]\r\nfps=60"));
  // Argument vectors, one argument per zero-separated part.
  using namespace std::string_view_literals;
  for (auto [name, args] : {std::pair{"capture", "--capture\0x.png\0--time\0002.5\0--scene\0007\0--fish\00030"sv},
                            {"benchmark", "--benchmark\00010\0--report\0r.txt\0--benchmark-inputs\0--fps\00060"sv},
                            {"record", "--record\0005\0--light-at\0001.5\0--key-light-at\0000.01\0--replay-input\0r"sv},
                            {"saver", "/s\0/p\0003\0-window-id\0000x11\0--language\0ja"sv},
                            {"inspect", "--capture\0f.png\0--inspect-fish\0002\00045\0--click\0001\0002\0--show-tray"sv}})
    save(root / "command_line_fuzz", name, text(args));
  return 0;
}
