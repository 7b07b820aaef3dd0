// Writes clocks.tdc: tidemere_clock_gen <output path>.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "tools/clock_gen/clock_art.h"

// Builds the whole clock pack in memory before touching the disk, writes it beside the target
// under a .partial name and renames it into place. Exit status 2 means bad usage, 1 an exception.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tidemere_clock_gen <clocks.tdc>\n");
    return 2;
  }
  try {
    const std::vector<uint8_t> bytes = tidemere::write_clock_pack(tidemere::make_clock_pack());
    const std::filesystem::path path = argv[1];
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path temporary = path.string() + ".partial";
    {
      // The inner scope closes the stream, flushing its buffer, before the rename moves the file.
      std::ofstream out(temporary, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tidemere_clock_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
