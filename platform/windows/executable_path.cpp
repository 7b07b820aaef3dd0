/*
 * Finds the running program's full path, and its folder with the current directory, then ".", as
 * fallbacks.
 */
#include "platform/executable_path.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace tidemere {

std::filesystem::path executable_path() {
  // Long paths exceed MAX_PATH; grow the buffer until the name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A truncated name returns the full buffer size, so only a smaller length is complete.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer).lexically_normal();
    }
    // Doubling from 260 reaches 33280, which is tried once before giving up.
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path executable_folder() {
  std::filesystem::path path = executable_path();
  if (path.empty()) {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : current;
  }
  return path.parent_path();
}

}  // namespace tidemere
