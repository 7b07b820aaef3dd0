// The language pack reader and its run-length unpacking.
#include <cstddef>
#include <cstdint>

#include "overlay/language_pack.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tidemere::InputStream in = tidemere::InputStream::from_memory(data, size);
  try {
    tidemere::read_language_pack(in);
  } catch (const tidemere::Error&) {
  }
  return 0;
}
