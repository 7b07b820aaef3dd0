// Loading a library at run time (the inference runtime lives beside the
// executable and is optional until the camera is used).
#pragma once

#include <filesystem>
#include <string>

namespace tidemere {

struct SharedLibrary {
  void* handle = nullptr;  // null: not loaded
};

// Loads the library at the path (or, for a bare file name, by the system's
// search rules). On failure the handle is null and error, when given,
// receives the loader's reason.
SharedLibrary load_shared_library(const std::filesystem::path& path, std::string* error = nullptr);

// The address of an exported symbol, or null when the library is not loaded
// or does not export it.
void* library_symbol(SharedLibrary library, const char* name);

// Unloads the library and clears the handle; a null handle is left alone.
void release_shared_library(SharedLibrary& library);

}  // namespace tidemere
