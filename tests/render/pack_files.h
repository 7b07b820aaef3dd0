// Writes fixture files into a folder of the build tree for the tests that
// load packs by path.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tidemere::testing {

inline std::filesystem::path fixture_folder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(TIDEMERE_BINARY_DIR) / "fixtures" / name;
  std::filesystem::create_directories(folder);
  return folder;
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace tidemere::testing
