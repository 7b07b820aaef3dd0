// The settings file through the system's own profile functions, whose
// behaviour the settings store is written against.
#include "platform/ini_file.h"
#include "platform/ini_text.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/windows/wide_text.h"

namespace tidemere {
namespace {

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Only an existing regular file of a sane size is a settings file.
bool readable_settings_file(const std::filesystem::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return false;
  const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return size <= max_ini_file_size;
}

}  // namespace

std::optional<IniSection> read_ini_section(const std::string& path, std::string_view section) {
  if (path.empty()) return std::nullopt;
  const std::filesystem::path file(widen(path));
  if (!readable_settings_file(file)) return std::nullopt;
  // The whole section at once: "key=value" strings, each ended by a zero,
  // the list by a second one.
  std::vector<wchar_t> buffer(1 << 16);
  const DWORD got = GetPrivateProfileSectionW(widen(section).c_str(), buffer.data(),
                                              static_cast<DWORD>(buffer.size()), file.c_str());
  IniSection entries;
  for (const wchar_t* p = buffer.data(); p < buffer.data() + got && *p; p += wcslen(p) + 1) {
    const std::string line = narrow(p);
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key(ini_trim(std::string_view(line).substr(0, equals)));
    std::string_view value = ini_trim(std::string_view(line).substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    bool seen = false;
    for (const IniEntry& e : entries) seen = seen || ini_same_name(e.key, key);
    if (!key.empty() && !seen) entries.push_back({key, std::string(value)});
  }
  return entries;
}

int read_ini_int(const std::string& path, std::string_view section, std::string_view key, int fallback) {
  const std::optional<IniSection> entries = read_ini_section(path, section);
  return entries ? ini_int(*entries, key, fallback) : fallback;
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

// Key by key through the system's profile function, which replaces the
// file's text in place; every key is checked before the first is written,
// so a bad value writes nothing.
bool write_ini_section(const std::string& path, std::string_view section, const std::vector<IniEntry>& entries) {
  if (path.empty() || has_line_break(section)) return false;
  for (const IniEntry& e : entries) {
    if (e.key.empty() || has_line_break(e.key) || has_line_break(e.value)) return false;
  }
  bool all = true;
  for (const IniEntry& e : entries) all = write_ini_string(path, section, e.key, e.value) && all;
  return all;
}

}  // namespace tidemere
