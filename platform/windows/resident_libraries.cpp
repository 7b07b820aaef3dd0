// The leak checker this guards against runs in the Linux sanitizer build
// only; Windows builds have nothing to keep.
#include "platform/resident_libraries.h"

namespace tidemere {

void keep_libraries_resident_for_leak_checks() {}

}  // namespace tidemere
