// The texture payload decoders on their own: the first 16 bytes are the
// descriptor (width and height as 16-bit values so the search stays in
// sizes a payload can fill, mip count, format), the rest the payload.
#include <cstddef>
#include <cstdint>

#include "platform/error.h"
#include "render/texture_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint32_t width = uint32_t(data[0] | data[1] << 8) % 1025;
  const uint32_t height = uint32_t(data[2] | data[3] << 8) % 1025;
  const uint32_t mips = data[4] % 16;
  const uint32_t format = data[5] % 7;
  const uint32_t payload = uint32_t(size - 8) + (data[6] & 1);  // sometimes one byte more than there is
  tidemere::InputStream in = tidemere::InputStream::from_memory(data + 8, size - 8);
  try {
    tidemere::decode_texture(in, width, height, mips, format, payload);
  } catch (const tidemere::Error&) {
  }
  return 0;
}
