// The lane decoder: the first byte picks the element size (0..40 bytes),
// the next two the element count, the rest is the coded data.
#include <cstddef>
#include <cstdint>

#include "platform/error.h"
#include "render/mesh_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t element = data[0] % 41;
  const size_t count = size_t(data[1] | data[2] << 8);
  tidemere::InputStream in = tidemere::InputStream::from_memory(data + 3, size - 3);
  try {
    tidemere::decode_lanes(in, element * count + (data[0] >= 41 ? 1 : 0), element);
  } catch (const tidemere::Error&) {
  }
  return 0;
}
