// tidemere_asset_gen --output PATH [--dump-png DIR] [--preview DIR]
// Generates the aquarium pack; --dump-png also writes every texture as PNG
// and --preview a plain software rendering of every layout and of the fish,
// for a look at the art without the renderer.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/asset_gen/aquarium_content.h"
#include "tools/asset_gen/pack_output.h"
#include "tools/asset_gen/png_dump.h"
#include "tools/asset_gen/preview.h"

int main(int argc, char** argv) {
  std::string output, dump, preview;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--output") {
      output = argv[i + 1];
    } else if (key == "--dump-png") {
      dump = argv[i + 1];
    } else if (key == "--preview") {
      preview = argv[i + 1];
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (output.empty() && dump.empty() && preview.empty()) {
    std::fprintf(stderr, "usage: tidemere_asset_gen --output PATH [--dump-png DIR] [--preview DIR]\n");
    return 2;
  }
  try {
    const tidemere::asset_gen::AquariumContent content = tidemere::asset_gen::build_aquarium_content();
    if (!dump.empty()) {
      for (size_t i = 0; i < content.textures.size(); ++i) {
        const std::string path = dump + "/" + std::to_string(i) + "_" + content.textures[i].name + ".png";
        if (!tidemere::asset_gen::write_png(path, content.textures[i].image)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
      }
    }
    if (!preview.empty()) {
      for (int l = 0; l < tidemere::reef_layout_count; ++l)
        tidemere::asset_gen::write_png(preview + "/layout" + std::to_string(l) + ".png",
                                       tidemere::asset_gen::preview_layout(content, l, 960, 540));
      tidemere::asset_gen::write_png(preview + "/fish.png", tidemere::asset_gen::preview_fish_lineup(content, 960, 540));
    }
    if (!output.empty() && !tidemere::asset_gen::write_file_atomically(output, tidemere::asset_gen::write_aquarium_pack(content))) {
      std::fprintf(stderr, "cannot write %s\n", output.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset generation failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
