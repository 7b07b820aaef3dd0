// The settings file format: an INI file of [section] headers and
// key=value lines. Section and key names compare case-insensitively. A file
// is read once into memory and written back whole: every save is one
// replace of the complete file, so a reader (or a crash) only ever sees the
// old or the new content.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tidemere {

// A settings file larger than this is not a settings file: it is treated as
// unreadable (never read, never overwritten).
inline constexpr size_t max_ini_file_size = 1u << 20;

// One key and its value text, as written.
struct IniEntry {
  std::string key;
  std::string value;
};

// The keys of one section in file order (a later duplicate of a key is
// shadowed by the first), with the quotes of a quoted value removed.
using IniSection = std::vector<IniEntry>;

// The section's keys. Nothing when the file is missing, is not a regular
// file, is larger than max_ini_file_size or cannot be read; an empty list
// when the file has no such section. A UTF-8 byte-order mark at the start
// of the file is skipped.
std::optional<IniSection> read_ini_section(const std::string& path, std::string_view section);

// The integer value of a key: a missing key or an empty value gives the
// fallback; otherwise the value's leading decimal number (white space and a
// sign allowed, trailing text ignored, 0 when there is no number),
// saturated to the int range.
int ini_int(const IniSection& section, std::string_view key, int fallback);

// One look-up: read_ini_section, then ini_int (the fallback when the file
// cannot be read).
int read_ini_int(const std::string& path, std::string_view section, std::string_view key, int fallback);

// Sets the keys in the given order, creating the folder, the file and the
// section when missing. An existing key is replaced in place, a new one is
// added after the section's last line; every other line (keys, sections,
// comments, blank lines, line ends, a byte-order mark) is kept byte for
// byte. The new file is written beside the old one and renamed over it in
// one step; temporary files that killed earlier saves left behind are
// removed first. A file that is read-only, not a regular file, too large or
// unreadable is left unchanged. Returns false when nothing was written.
bool write_ini_section(const std::string& path, std::string_view section, const std::vector<IniEntry>& entries);

// write_ini_section with one key.
bool write_ini_string(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view value);

// The text of a file after the keys are set (the pure part of
// write_ini_section; the content is the file's bytes, empty for a new file).
// Nothing when a name or value holds a line break or a key is empty.
std::optional<std::string> ini_with_entries(const std::string& content, std::string_view section,
                                            const std::vector<IniEntry>& entries);

}  // namespace tidemere
