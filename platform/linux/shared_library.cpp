#include "platform/shared_library.h"

#include <dlfcn.h>

namespace tidemere {

SharedLibrary load_shared_library(const std::filesystem::path& path, std::string* error) {
  SharedLibrary library;
  // RTLD_LOCAL keeps the library's symbols from resolving anything else we
  // load later; RTLD_NOW reports missing dependencies here, not at a call.
  library.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library.handle && error) {
    const char* reason = dlerror();
    *error = reason ? reason : "cannot load library";
  }
  return library;
}

void* library_symbol(SharedLibrary library, const char* name) {
  if (!library.handle || !name) return nullptr;
  return dlsym(library.handle, name);
}

void release_shared_library(SharedLibrary& library) {
  if (library.handle) dlclose(library.handle);
  library.handle = nullptr;
}

}  // namespace tidemere
