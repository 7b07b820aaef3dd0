// The clock pack reader.
#include <cstddef>
#include <cstdint>

#include "clock/clock_pack.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tidemere::InputStream in = tidemere::InputStream::from_memory(data, size);
  try {
    tidemere::read_clock_pack(in);
  } catch (const tidemere::Error&) {
  }
  return 0;
}
