// tidemere_habitat_gen <habitat folder> [--preview <folder>]: writes the six
// habitat packs and the panoramic bank atlas, then reads them back through
// the program's readers. With --preview every painted texture and bank is
// also written as a PNG for looking at.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "habitat/biome_pack.h"
#include "tools/habitat_gen/banks.h"
#include "tools/habitat_gen/habitat_output.h"
#include "tools/habitat_gen/habitats.h"
#include "tools/habitat_gen/png_file.h"

namespace {

bool write_previews(const std::filesystem::path& folder) {
  using namespace tidemere;
  std::filesystem::create_directories(folder);
  for (int h = 0; h < habitat_count; ++h) {
    const BiomePackInput pack = habitat_gen::habitat_pack(h);
    for (size_t m = 0; m < pack.models.size(); ++m) {
      const std::string name = std::string(1, char('G' + h)) + "_" + std::to_string(m) + "_kind" +
                               std::to_string(pack.models[m].kind) + ".png";
      if (!habitat_gen::write_png(folder / name, pack.models[m].texture.image)) return false;
    }
  }
  const auto banks = habitat_gen::bank_images();
  for (size_t b = 0; b < banks.size(); ++b)
    if (!habitat_gen::write_png(folder / ("bank_" + std::to_string(b) + ".png"), banks[b])) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool preview = argc == 4 && std::strcmp(argv[2], "--preview") == 0;
  if (argc != 2 && !preview) {
    std::fprintf(stderr, "usage: tidemere_habitat_gen <habitat folder> [--preview <folder>]\n");
    return 2;
  }
  try {
    tidemere::habitat_gen::write_habitat_files(argv[1]);
    const std::string problem = tidemere::habitat_gen::check_habitat_files(argv[1]);
    if (!problem.empty()) {
      std::fprintf(stderr, "tidemere_habitat_gen: written files do not load: %s\n", problem.c_str());
      return 1;
    }
    if (preview && !write_previews(argv[3])) {
      std::fprintf(stderr, "tidemere_habitat_gen: cannot write the previews\n");
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tidemere_habitat_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
