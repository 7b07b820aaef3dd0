// The clock pack reader over magic, face records and relief taken from the
// input, followed by a fixed body for the 1536 x 560 etch image, which alone
// is 840 KiB: the input is
//   byte 0   how much of the etch follows, 0..255 (255: all of it),
//   bytes 1.. the pack up to the etch (4-row faces make it about 17 KB),
// so every branch of the reader, a successful read included, is reached
// without mutating the etch.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "clock/clock_pack.h"
#include "platform/error.h"

namespace {

// Larger inputs are cut to this; the fuzzing limit stays below it.
constexpr size_t max_head = 1u << 17;
constexpr size_t etch_size = size_t(tidemere::clock_etch_width) * tidemere::clock_etch_height;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The head lands right before the etch, so the file is one run of memory
  // and no input copies the etch.
  static std::vector<uint8_t> file(max_head + etch_size, 0);
  const size_t head = std::min(size - 1, max_head);
  std::memcpy(file.data() + max_head - head, data + 1, head);
  const size_t etch = data[0] == 255 ? etch_size : etch_size / 255 * data[0];
  tidemere::InputStream in = tidemere::InputStream::from_memory(file.data() + max_head - head, head + etch);
  try {
    const tidemere::ClockPackData pack = tidemere::read_clock_pack(in);
    if (pack.etch.pixels.size() != etch_size) __builtin_trap();
  } catch (const tidemere::Error&) {
  }
  return 0;
}
