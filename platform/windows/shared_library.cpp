#include "platform/shared_library.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace tidemere {

SharedLibrary load_shared_library(const std::filesystem::path& path, std::string* error) {
  SharedLibrary library;
  // A library given by its full path finds its own dependencies beside it
  // (the inference runtime's folder), not beside the executable; a bare
  // name follows the system's safe search order.
  const DWORD flags = path.is_absolute() ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                                         : LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  library.handle = LoadLibraryExW(path.c_str(), nullptr, flags);
  if (!library.handle && error) {
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = text ? narrow(text) : std::string();
    if (text) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
      reason.pop_back();
    }
    *error = reason.empty() ? "cannot load library (error " + std::to_string(code) + ")" : reason;
  }
  return library;
}

void* library_symbol(SharedLibrary library, const char* name) {
  if (!library.handle || !name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library.handle), name));
}

void release_shared_library(SharedLibrary& library) {
  if (library.handle) FreeLibrary(static_cast<HMODULE>(library.handle));
  library.handle = nullptr;
}

}  // namespace tidemere
