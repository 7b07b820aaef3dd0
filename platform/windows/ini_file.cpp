// The settings file through the system's own profile functions, whose
// behaviour the settings store is written against.
#include "platform/ini_file.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/windows/wide_text.h"

namespace tidemere {
namespace {

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

int read_ini_int(const std::string& path, std::string_view section, std::string_view key, int fallback) {
  if (path.empty()) return fallback;
  return static_cast<int>(
      GetPrivateProfileIntW(widen(section).c_str(), widen(key).c_str(), fallback, widen(path).c_str()));
}

bool write_ini_string(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view value) {
  if (path.empty()) return false;
  // The profile functions would write a line break as it stands, forging
  // extra keys or sections.
  if (has_line_break(section) || has_line_break(key) || has_line_break(value)) return false;
  const std::filesystem::path file(widen(path));
  // A read-only file stays as it is, whoever runs the program.
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  // The profile functions make the file and the section, not the folder.
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  return WritePrivateProfileStringW(widen(section).c_str(), widen(key).c_str(), widen(value).c_str(),
                                    file.c_str()) != FALSE;
}

}  // namespace tidemere
