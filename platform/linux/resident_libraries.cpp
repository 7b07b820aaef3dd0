/*
 * In a build with AddressSanitizer, pins the shared libraries loaded at the time of the call so
 * that they stay mapped until exit; other builds return at once.
 */
#include "platform/resident_libraries.h"

#include <dlfcn.h>
#include <link.h>

namespace tidemere {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool leak_checked_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool leak_checked_build = true;
#else
inline constexpr bool leak_checked_build = false;
#endif
#else
inline constexpr bool leak_checked_build = false;
#endif

void keep_libraries_resident_for_leak_checks() {
  if (!leak_checked_build) return;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // The main program is listed without a path and the kernel's vDSO without a slash, so both
        // are passed over.
        if (info->dlpi_name && info->dlpi_name[0] == '/') {
          // RTLD_NOLOAD only takes another reference to what is already there.
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

}  // namespace tidemere
