// tidemere_asset_gen --output PATH [--dump-png DIR] [--preview DIR] [--triangles FISH]
// Generates the aquarium pack; --dump-png also writes every texture as PNG
// and --preview a plain software rendering of every layout and of the fish,
// for a look at the art without the renderer; --triangles prints the
// triangles of every batch and of each layout's frame with FISH fish, in
// full and with the coarse meshes the software device draws.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/asset_gen/aquarium_content.h"
#include "tools/asset_gen/pack_output.h"
#include "tools/asset_gen/png_dump.h"
#include "tools/asset_gen/preview.h"
#include "tools/asset_gen/triangle_budget.h"

int main(int argc, char** argv) {
  std::string output, dump, preview;
  int triangle_fish = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--output") {
      output = argv[i + 1];
    } else if (key == "--dump-png") {
      dump = argv[i + 1];
    } else if (key == "--preview") {
      preview = argv[i + 1];
    } else if (key == "--triangles") {
      try {
        triangle_fish = std::stoi(argv[i + 1]);
      } catch (const std::exception&) {
        triangle_fish = -1;
      }
      if (triangle_fish < 0 || triangle_fish > 28) {
        std::fprintf(stderr, "--triangles needs a fish count 0..28\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (output.empty() && dump.empty() && preview.empty() && triangle_fish < 0) {
    std::fprintf(stderr, "usage: tidemere_asset_gen --output PATH [--dump-png DIR] [--preview DIR] [--triangles FISH]\n");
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
    if (triangle_fish >= 0) {
      using namespace tidemere::asset_gen;
      for (size_t b = 0; b < content.batches.size(); ++b)
        std::printf("batch %2zu kind %2u: %7zu triangles, coarse %7zu\n", b, content.batches[b].kind,
                    batch_triangles(content.batches[b]), content.batches[b].coarse_indices.size() / 3);
      for (int l = 0; l < tidemere::reef_layout_count; ++l) {
        for (const bool coarse : {false, true}) {
          const PassTriangles t = layout_triangles(content, l, triangle_fish, floor_mosaic_tiles, coarse);
          std::printf("layout %d%s: floor %zu modules %zu fish %zu, main pass %zu, shadow pass %zu\n", l,
                      coarse ? " coarse" : "", t.floor, t.modules, t.fish, t.main_pass(), t.shadow_pass());
        }
      }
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
