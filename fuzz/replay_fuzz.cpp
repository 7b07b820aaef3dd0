// The recognition replay reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/error.h"
#include "sensing/replay.h"

// Hands the raw bytes to parse_replay as text; only Error counts as a normal rejection, other
// exceptions escape.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    tidemere::parse_replay(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const tidemere::Error&) {
  }
  return 0;
}
