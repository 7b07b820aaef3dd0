// Writes the program's icon as PNG files in the layout of an icon theme:
// <folder>/<N>x<N>/apps/tidemere.png for each size. The art is the window's own.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/png_writer.h"
#include "platform/window_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tidemere_icon_gen <icon folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::vector<uint32_t> argb = tidemere::window_icon_pixels(size);
    std::vector<uint8_t> rgba;
    rgba.reserve(argb.size() * 4);
    for (uint32_t p : argb) {
      rgba.insert(rgba.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                               static_cast<uint8_t>(p >> 24)});
    }
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path file = folder / name / "apps" / "tidemere.png";
    std::filesystem::create_directories(file.parent_path());
    if (!tidemere::write_png(file, size, size, rgba.data())) {
      std::fprintf(stderr, "tidemere_icon_gen: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
