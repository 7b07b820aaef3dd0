// The settings file format: an INI file of [section] headers and
// key=value lines, read and written one key at a time with the semantics the
// settings store relies on. Section and key names compare case-insensitively.
#pragma once

#include <string>
#include <string_view>

namespace tidemere {

// The integer value of a key: a missing file, section or key, or an empty
// value, gives the fallback; otherwise the value's leading decimal number
// (white space and a sign allowed, trailing text ignored, 0 when there is no
// number), saturated to the int range.
int read_ini_int(const std::string& path, std::string_view section, std::string_view key, int fallback);

// Sets a key, creating the folder, the file and the section when missing.
// An existing key is replaced in place; every other line (keys, sections,
// comments, blank lines) is kept byte for byte. The new file is written next
// to the old one and renamed over it, so a failed write never loses the
// file. A file that is not writable is left unchanged. Returns false when
// nothing was written.
bool write_ini_string(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view value);

}  // namespace tidemere
