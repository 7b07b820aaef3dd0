// The habitat pack reader, for every habitat index the first byte picks.
#include <cstddef>
#include <cstdint>

#include "habitat/biome_pack.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  tidemere::InputStream in = tidemere::InputStream::from_memory(data + 1, size - 1);
  try {
    tidemere::read_biome_pack(in, data[0] % 6, {});
  } catch (const tidemere::Error&) {
  }
  return 0;
}
