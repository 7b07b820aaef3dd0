// A file path from the program's UTF-8 text (command-line values, settings).
// On Windows a path made from a plain std::string would be read in the
// runtime's narrow code page, so every such path is made here instead.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tidemere {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace tidemere
