#include "tools/habitat_gen/habitat_output.h"

#include <fstream>
#include <future>
#include <vector>

#include "habitat/bank_atlas.h"
#include "habitat/biome_pack.h"
#include "platform/error.h"
#include "tools/habitat_gen/banks.h"
#include "tools/habitat_gen/habitats.h"

namespace tidemere::habitat_gen {

namespace {

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw Error("Cannot write " + path.string());
  }
  // Replace in one step so a failed run never leaves a half-written pack.
  std::filesystem::rename(partial, path);
}

}  // namespace

void write_habitat_files(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  // The packs are independent, so they are built side by side; each is
  // deterministic on its own, so the bytes do not depend on the scheduling.
  std::vector<std::future<std::vector<uint8_t>>> packs;
  for (int h = 0; h < habitat_count; ++h)
    packs.push_back(std::async(std::launch::async, [h] { return write_biome_pack(habitat_pack(h)); }));
  std::vector<uint8_t> banks = write_bank_atlas(bank_images());
  for (int h = 0; h < habitat_count; ++h) write_file(folder / biome_file_name(h), packs[size_t(h)].get());
  write_file(folder / bank_file_name, banks);
}

std::string check_habitat_files(const std::filesystem::path& folder) {
  try {
    for (int h = 0; h < habitat_count; ++h) {
      InputStream in = InputStream::open_file(folder / biome_file_name(h));
      const BiomePackInfo info = read_biome_pack(in, h, {});
      if (info.version.version != 4) return std::string(biome_file_name(h)) + ": not a TDB4 pack";
    }
    for (int h = 0; h < int(bank_count); ++h) {
      InputStream in = InputStream::open_file(folder / bank_file_name);
      if (read_bank_image(in, h).size() != bank_image_size) return "short bank image";
    }
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace tidemere::habitat_gen
