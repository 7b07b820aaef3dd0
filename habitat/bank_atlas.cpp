/*
 * Reads one habitat's image out of the bank atlas stream, checking the whole header before seeking
 * past the earlier images.
 */
#include "habitat/bank_atlas.h"

#include <cstring>

#include "platform/error.h"

namespace tidemere {

std::vector<uint8_t> read_bank_image(InputStream& in, int habitat_index) {
  constexpr const char* incomplete = "Incomplete biome asset";
  char magic[4];
  if (!in.read_all(magic, 4)) fail(incomplete);
  uint32_t width = 0, height = 0, count = 0;
  if (!read_u32(in, width) || !read_u32(in, height) || !read_u32(in, count)) fail(incomplete);
  // All 16 header bytes are read before this test, so a truncated header reports "incomplete" even
  // when its magic is wrong too.
  if (std::memcmp(magic, "TDW1", 4) != 0 || width != bank_width || height != bank_height || count != bank_count)
    fail("Invalid panoramic bank atlas");
  // Only habitats 0..4 have a bank; anything else has no image to read.
  if (habitat_index < 0 || habitat_index >= int(bank_count)) fail("Invalid panoramic bank atlas");
  // Images lie back to back, 230400 bytes each, so habitat 2 skips 460800.
  if (!in.skip(uint64_t(habitat_index) * bank_image_size)) fail(incomplete);
  std::vector<uint8_t> image(bank_image_size);
  if (!in.read_all(image.data(), image.size())) fail(incomplete);
  return image;
}

}  // namespace tidemere
