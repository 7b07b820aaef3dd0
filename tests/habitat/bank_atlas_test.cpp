/*
 * Checks the reader of a five-image bank file against files made by the matching writer. Each test
 * builds the bytes in memory, changes or cuts them where needed, and reads one image by habitat
 * number through a fresh stream. Failures are compared by their exact text, and an empty text
 * stands for a good read.
 */
#include "habitat/bank_atlas.h"

#include <gtest/gtest.h>

#include "tests/render/error_text.h"
#include "tools/formats/biome_pack_writer.h"
#include "tools/formats/byte_writer.h"
#include "tools/formats/sample_files.h"

namespace tidemere {
namespace {

using testing::error_text;
using testing::stream_of;

std::string bank_error(const std::vector<uint8_t>& bytes, int habitat) {
  InputStream in = stream_of(bytes);
  return error_text([&] { read_bank_image(in, habitat); });
}

TEST(BankAtlas, EachHabitatReadsItsOwnImage) {
  const auto images = sample_bank_images();
  const std::vector<uint8_t> bytes = write_bank_atlas_bc1(images);
  // BC1 takes half a byte a pixel, so a 640 x 720 image is 640 * 720 / 2 = 230400 bytes. The five
  // follow a 16-byte header.
  ASSERT_EQ(bytes.size(), 16u + 5 * 230400);
  for (int h = 0; h < 5; ++h) {
    InputStream in = stream_of(bytes);
    EXPECT_EQ(read_bank_image(in, h), images[h]) << h;
  }
}

TEST(BankAtlas, HeaderMustBeExact) {
  struct Case {
    const char* name;
    size_t offset;
    uint32_t value;
    const char* error;
  } cases[] = {
      {"width 641", 4, 641, "Invalid panoramic bank atlas"},
      {"height 719", 8, 719, "Invalid panoramic bank atlas"},
      {"4 images", 12, 4, "Invalid panoramic bank atlas"},
      {"6 images", 12, 6, "Invalid panoramic bank atlas"},
      {"magic TDW2", 0, 0x32574454, "Invalid panoramic bank atlas"},
      {"magic TDW1", 0, 0x31574454, ""},
  };
  // Each case overwrites one header word of a fresh good file. The last row writes the accepted
  // magic and must pass.
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = write_bank_atlas_bc1(sample_bank_images());
    put_u32(bytes, c.offset, c.value);
    EXPECT_EQ(bank_error(bytes, 0), c.error) << c.name;
  }
}

TEST(BankAtlas, ShortFilesAreIncomplete) {
  const std::vector<uint8_t> bytes = write_bank_atlas_bc1(sample_bank_images());
  auto cut = [&](size_t n) { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)); };
  for (size_t n = 0; n < 16; ++n) EXPECT_EQ(bank_error(cut(n), 0), "Incomplete biome asset") << n;
  // Habitat 4 needs all five images; habitat 0 only the first.
  for (size_t n : {size_t(16), size_t(16 + 230399), size_t(16 + 4 * 230400), bytes.size() - 1})
    EXPECT_EQ(bank_error(cut(n), 4), "Incomplete biome asset") << n;
  EXPECT_EQ(bank_error(cut(16 + 230400), 0), "");
  EXPECT_EQ(bank_error(cut(16 + 230399), 0), "Incomplete biome asset");
  InputStream missing = InputStream::open_file("/nonexistent/banks.tdw");
  EXPECT_EQ(error_text([&] { read_bank_image(missing, 0); }), "Incomplete biome asset");
}

TEST(BankAtlas, WriterCompressesToBc1) {
  std::array<RgbaImage, bank_count> images;
  for (size_t i = 0; i < bank_count; ++i) {
    images[i] = {bank_width, bank_height, std::vector<uint8_t>(size_t(bank_width) * bank_height * 4)};
    // The value follows the pixel's column, 0 to 213, plus 40 for each image, and wraps at 256.
    // The four channels of a pixel share it.
    for (size_t p = 0; p < images[i].pixels.size(); ++p) images[i].pixels[p] = uint8_t(p / 4 % 640 / 3 + 40 * i);
  }
  const std::vector<uint8_t> bytes = write_bank_atlas(images);
  InputStream in = stream_of(bytes);
  EXPECT_EQ(read_bank_image(in, 3), compress_bc1(images[3].pixels.data(), bank_width, bank_height));
}

}  // namespace
}  // namespace tidemere
