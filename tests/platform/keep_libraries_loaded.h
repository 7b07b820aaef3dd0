// Test helper for sanitizer builds: marks every shared object loaded so far
// as never to be unloaded. Mesa unloads its driver when the last EGL display
// is terminated, and the leak checker can then no longer see the driver's
// static data that still points at its allocations, reporting them as
// leaks at exit. Call it after a device has been created.
#pragma once

#include <dlfcn.h>
#include <link.h>

namespace tidemere::testing {

inline void keep_libraries_loaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0] == '/') {
          // RTLD_NOLOAD only takes another reference to what is already there.
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

}  // namespace tidemere::testing
