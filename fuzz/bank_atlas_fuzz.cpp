// The bank atlas reader over a header and a length taken from the input.
// The images are fixed at 640 x 720, so an atlas is at least one 225 KiB
// image long: rather than mutating that body, the input is
//   byte 0      the habitat index asked for, -1..5 (two of them invalid),
//   byte 1      how much of the five-image body follows, 0..255 (255: all),
//   bytes 2..   the header, sixteen bytes (shorter inputs cut it short),
// and the body itself is a fixed run of zero blocks after the header, so
// every branch of the reader, a successful read included, is reached.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "habitat/bank_atlas.h"
#include "platform/error.h"

namespace {

constexpr size_t header_size = 16;
constexpr size_t body_size = size_t(tidemere::bank_count) * tidemere::bank_image_size;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The header lands right before the body, so the file is one run of
  // memory and no input copies the body.
  static std::vector<uint8_t> file(header_size + body_size, 0);
  const size_t header = std::min(size - 2, header_size);
  std::memcpy(file.data() + header_size - header, data + 2, header);
  const size_t body = data[1] == 255 ? body_size : body_size / 255 * data[1];
  // A header cut short is the whole file: nothing follows it.
  const size_t length = header + (header == header_size ? body : 0);
  tidemere::InputStream in = tidemere::InputStream::from_memory(file.data() + header_size - header, length);
  try {
    const std::vector<uint8_t> image = tidemere::read_bank_image(in, int(data[0] % 7) - 1);
    if (image.size() != tidemere::bank_image_size) __builtin_trap();
  } catch (const tidemere::Error&) {
  }
  return 0;
}
