// Any bytes given to the aquarium pack reader either load or fail with an
// Error; nothing else may happen.
#include <cstddef>
#include <cstdint>

#include "platform/error.h"
#include "render/asset_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tidemere::InputStream in = tidemere::InputStream::from_memory(data, size);
  try {
    tidemere::read_asset_pack(in, {});
  } catch (const tidemere::Error&) {
  }
  return 0;
}
