/*
 * Checks the PNG encoder by round trip and byte for byte. Generated pixels go through the encoder,
 * a separate reader built on the system's zlib decodes the result, and the pixels must come back
 * unchanged. A small walker over the zlib stream also checks how the data is cut into uncompressed
 * blocks. The last test covers the file on disk and the inputs that must be refused.
 */
#include "app/png_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/platform/png_reader.h"

namespace tidemere {
namespace {

using testing::decode_png;
using testing::DecodedPng;
using testing::SystemZlib;

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  // Seven is odd, so i * 7 alone would repeat every 256 bytes; the i / 251 term shifts each
  // stretch, so misplaced data shows up in a comparison.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Walks the stored blocks of a zlib stream: (BFINAL, LEN) of each block.
std::vector<std::pair<int, size_t>> stored_blocks(const std::vector<uint8_t>& stream) {
  std::vector<std::pair<int, size_t>> blocks;
  // Skips the two-byte zlib header. The last four bytes are the Adler-32, so the stream must hold
  // at least four bytes or the unsigned size() - 4 wraps.
  size_t at = 2;
  while (at + 5 <= stream.size() - 4) {
    size_t length = stream[at + 1] | (size_t{stream[at + 2]} << 8);
    size_t nlength = stream[at + 3] | (size_t{stream[at + 4]} << 8);
    EXPECT_EQ(length ^ 0xFFFF, nlength);
    // A stored block has type bits 00, so its whole first byte equals BFINAL; any other block type
    // would show up here as a value above 1.
    blocks.push_back({stream[at], length});
    at += 5 + length;
  }
  // A length that overruns the data, or bytes left between the last block and the checksum, fails
  // here.
  EXPECT_EQ(at, stream.size() - 4);
  return blocks;
}

TEST(PngWriter, OnePixelImageHoldsOneStoredBlockOfFiveBytes) {
  const uint8_t pixel[] = {0x12, 0x34, 0x56, 0xFF};
  std::vector<uint8_t> file = encode_png(1, 1, pixel);
  SystemZlib zlib;
  ASSERT_TRUE(zlib.loaded());
  DecodedPng png = decode_png(zlib, file);
  ASSERT_TRUE(png.ok) << png.problem;
  // Header 78 01, final block 01, LEN 5 and its complement, filter byte 0, the four pixel bytes,
  // then the Adler-32: a = 1 + 0 + 18 + 52 + 86 + 255 = 412 = 0x019C, b = 0x0294.
  const std::vector<uint8_t> expected_idat = {0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0x00, 0x12,
                                              0x34, 0x56, 0xFF, 0x02, 0x94, 0x01, 0x9C};
  EXPECT_EQ(png.chunks[1].data, expected_idat);
  EXPECT_EQ(png.rgba, std::vector<uint8_t>(pixel, pixel + 4));
  // Signature + IHDR (25) + IDAT (12 + 16) + IEND (12).
  EXPECT_EQ(file.size(), 8u + 25u + 28u + 12u);
}

TEST(PngWriter, StoredBlocksSplitAtTheDeflateLimit) {
  struct Case {
    size_t size;
    std::vector<std::pair<int, size_t>> blocks;
  };
  // Empty input still needs one final block, and an exact multiple of 65,535 must not gain an
  // empty one at the end.
  const Case cases[] = {
      {0, {{1, 0}}},
      {5, {{1, 5}}},
      {65535, {{1, 65535}}},
      {65536, {{0, 65535}, {1, 1}}},
      {131070, {{0, 65535}, {1, 65535}}},
      {131071, {{0, 65535}, {0, 65535}, {1, 1}}},
  };
  SystemZlib zlib;
  ASSERT_TRUE(zlib.loaded());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> data = pattern(c.size);
    std::vector<uint8_t> stream = zlib_store(data);
    ASSERT_GE(stream.size(), 6u);
    EXPECT_EQ(stream[0], 0x78);
    EXPECT_EQ(stream[1], 0x01);
    EXPECT_EQ(stored_blocks(stream), c.blocks);
    std::vector<uint8_t> inflated;
    EXPECT_TRUE(zlib.inflate(stream, c.size, inflated));  // also checks the Adler-32
    EXPECT_EQ(inflated, data);
  }
}

TEST(PngWriter, ImagesDecodeAsOpaqueRgbaOfTheirSize) {
  struct Case {
    int width;
    int height;
    size_t blocks;  // filtered size (4w + 1) h over 65,535
  };
  const Case cases[] = {
      {1, 1, 1},
      {64, 255, 1},   // exactly 65,535 filtered bytes
      {64, 256, 2},   // 65,792
      {3, 7, 1},
      {1000, 70, 5},  // 280,070
  };
  SystemZlib zlib;
  ASSERT_TRUE(zlib.loaded());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    std::vector<uint8_t> rgba = pattern(size_t(c.width) * c.height * 4);
    DecodedPng png = decode_png(zlib, encode_png(c.width, c.height, rgba.data()));
    ASSERT_TRUE(png.ok) << png.problem;
    EXPECT_EQ(png.width, uint32_t(c.width));
    EXPECT_EQ(png.height, uint32_t(c.height));
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, 6);
    EXPECT_EQ(png.chunks[0].data[10], 0);  // compression
    EXPECT_EQ(png.chunks[0].data[11], 0);  // filter method
    EXPECT_EQ(png.chunks[0].data[12], 0);  // interlace
    // For 1000 x 70, four full blocks hold 262,140 bytes and a fifth takes the remaining 17,930.
    EXPECT_EQ(stored_blocks(png.chunks[1].data).size(), c.blocks);
    EXPECT_EQ(png.rgba, rgba);
  }
}

TEST(PngWriter, WritesTheEncodedBytesAndReportsUnwritablePaths) {
  const auto folder = std::filesystem::path(TIDEMERE_BINARY_DIR) / "png_writer_output";
  std::filesystem::create_directories(folder);
  const auto path = folder / "two_by_two.png";
  {
    std::ofstream stale(path);  // a longer old file must be truncated
    stale << std::string(4096, 'x');
  }
  std::vector<uint8_t> rgba = pattern(16);
  ASSERT_TRUE(write_png(path, 2, 2, rgba.data()));
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, encode_png(2, 2, rgba.data()));

  // The parent folder does not exist, and write_png must fail rather than create it.
  EXPECT_FALSE(write_png(folder / "missing" / "x.png", 2, 2, rgba.data()));
  EXPECT_FALSE(write_png(folder, 2, 2, rgba.data()));  // a directory
  EXPECT_FALSE(write_png(folder / "empty.png", 0, 2, rgba.data()));
  EXPECT_TRUE(encode_png(2, -1, rgba.data()).empty());
}

}  // namespace
}  // namespace tidemere
