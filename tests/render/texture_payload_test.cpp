/*
 * Checks that decode_texture turns every payload form back into the exact mip chain it was made
 * from, and that wrong sizes and damaged data end in a specific error. In the round trips, an
 * image goes through rgba8_mip_chain and compress_bc3_chain, is packed by the writer tools, and is
 * decoded and compared with the chain before packing. Format 0 holds raw texels, 1 plain BC3, 3
 * WebP, and 2, 4 and 5 BC3 with a shared default alpha block. The limit tests build their bytes by
 * hand instead, so that the declared size and the content can disagree.
 */
#include "render/texture_payload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "tests/render/error_text.h"
#include "tools/formats/byte_writer.h"
#include "tools/formats/texture_writer.h"

namespace tidemere {
namespace {

using testing::error_text;
using testing::stream_of;

RgbaImage pattern_image(uint32_t w, uint32_t h, uint32_t seed) {
  RgbaImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  // Setting the low bit keeps the state from being 0, where the xorshift below would stay for
  // good. Seeds 2 and 3 therefore give the same image.
  uint32_t s = seed | 1;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    // Smooth gradients with a little noise; alpha in regions (opaque left,
    // clear top right, half below) so that blocks share alpha blocks.
    const size_t p = i / 4, x = p % w, y = p / w;
    // The top right region is four rows high, one row of BC3 blocks, so at level 0 its border
    // falls between blocks.
    const uint8_t alpha = x < w / 2 ? 255 : y < 4 ? 0 : 128;
    image.pixels[i] = i % 4 == 3 ? alpha : uint8_t(x * 7 + y * 3 + (s & 7) + i % 4 * 40);
  }
  return image;
}

// The declared size is passed separately from the bytes, so a test can announce more or less than
// the stream holds.
std::vector<uint8_t> decode(const std::vector<uint8_t>& payload, uint32_t w, uint32_t h, uint32_t mips,
                            uint32_t format, uint32_t size) {
  InputStream in = stream_of(payload);
  return decode_texture(in, w, h, mips, format, size);
}

// Each level halves both sides, rounding down but never below 1, and BC3 rounds every level up to
// whole 4 x 4 blocks of 16 bytes. So 6 x 6 with two levels takes 4 + 1 = 5 blocks, 80 bytes, and 5
// x 3 goes on to 2 x 1 and 1 x 1.
TEST(TexturePayload, ChainSizes) {
  struct Case {
    uint32_t w, h, mips;
    uint64_t rgba, bc3;
  } cases[] = {
      {1, 1, 3, 12, 48},
      {6, 6, 2, 6 * 6 * 4 + 3 * 3 * 4, 80},
      {4, 4, 1, 64, 16},
      {5, 3, 3, 5 * 3 * 4 + 2 * 1 * 4 + 1 * 1 * 4, (2 * 1 + 1 + 1) * 16},
  };
  for (const Case& c : cases) {
    if (c.rgba == 0) continue;
    EXPECT_EQ(rgba8_chain_size(c.w, c.h, c.mips), c.rgba) << c.w << "x" << c.h;
    EXPECT_EQ(bc3_chain_size(c.w, c.h, c.mips), c.bc3) << c.w << "x" << c.h;
  }
  // 8192 x 1 over 14 levels: 8192 + 4096 + ... + 1 texels.
  EXPECT_EQ(rgba8_chain_size(8192, 1, 14), uint64_t(16383) * 4);
  // The fixed part is the 8-byte default alpha, 8 colour bytes per block and one presence bit per
  // block, rounded up to bytes: 8 + 40 + 1 = 49.
  EXPECT_EQ(shared_alpha_fixed_size(5), 49u);
}

// A 6 x 6 texture of two levels: N = 5 blocks, B = 80, E = 49.
TEST(TexturePayload, SharedAlphaSizeRule) {
  // After the 49 fixed bytes, a shared-alpha payload can only grow by 8 per explicit block. 57
  // fits, 50 leaves one stray byte, 80 leaves 31, and 48 does not even hold the fixed part.
  // Formats 0 and 1 allow just their one chain size.
  struct Case {
    uint32_t format, size, explicit_blocks;
    const char* error;
  } cases[] = {
      {2, 49, 0, ""},
      {2, 57, 1, ""},
      {4, 57, 1, ""},
      {5, 49, 0, ""},
      {2, 80, 0, "Invalid aquarium texture size"},
      {2, 50, 0, "Invalid aquarium texture size"},
      {2, 48, 0, "Invalid aquarium texture size"},
      {1, 79, 0, "Invalid aquarium texture size"},
      {1, 80, 0, ""},
      {0, 6 * 6 * 4 + 3 * 3 * 4, 0, ""},
      {0, 6 * 6 * 4, 0, "Invalid aquarium texture size"},
      {6, 80, 0, "Invalid aquarium texture size"},
      {0xFFFFFFFF, 80, 0, "Invalid aquarium texture size"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> payload(c.size, 0);
    // Byte 48 holds the presence bits, after 8 bytes of default alpha and 40 of colour. The bits
    // must match the explicit blocks that follow, or the count error would hide the size result.
    // Formats 0 and 1 have no such byte, and the 48-byte payload ends just before it.
    for (uint32_t i = 0; c.format != 1 && c.format != 0 && i < c.explicit_blocks && 48 < c.size; ++i)
      payload[48] |= uint8_t(1u << i);
    EXPECT_EQ(error_text([&] { decode(payload, 6, 6, 2, c.format, c.size); }), c.error)
        << "format " << c.format << " size " << c.size;
  }
}

TEST(TexturePayload, ExplicitAlphaBlockCount) {
  // Two presence bits set: one explicit block is too few, three too many.
  struct Case {
    uint32_t explicit_bytes;
    const char* error;
  } cases[] = {{8, "Incomplete BC3 alpha blocks"}, {16, ""}, {24, "Unexpected BC3 alpha blocks"}};
  for (const Case& c : cases) {
    // All three lengths, 57, 65 and 73, satisfy the size rule, so only the mismatch with the
    // presence bits can raise the error.
    std::vector<uint8_t> payload(49 + c.explicit_bytes, 0);
    payload[48] = 0b00101;
    EXPECT_EQ(error_text([&] { decode(payload, 6, 6, 2, 2, uint32_t(payload.size())); }), c.error) << c.explicit_bytes;
  }
}

TEST(TexturePayload, ShortPayloadIsIncomplete) {
  for (uint32_t format : {0u, 1u, 2u, 4u, 5u}) {
    // A 1 x 1 texture with three levels has three texels or three blocks: 12 raw bytes, 48 for
    // BC3, or 8 + 24 + 1 = 33 with shared alpha. The declared size is valid each time, so the
    // missing bytes are the only cause of failure.
    const uint32_t size = format == 0 ? 12 : format == 1 ? 48 : 8 + 24 + 1;
    for (uint32_t have = 0; have < size; ++have) {
      std::vector<uint8_t> payload(have, 0);
      EXPECT_EQ(error_text([&] { decode(payload, 1, 1, 3, format, size); }), "Incomplete aquarium texture")
          << "format " << format << " with " << have << " bytes";
    }
  }
}

// Every arrangement of the shared-alpha forms decodes to the very blocks the
// plain BC3 chain holds, whatever the default alpha block is.
TEST(TexturePayload, SharedAlphaArrangementsRoundTrip) {
  // 13 x 9 is no multiple of 4 in either direction, so the right and bottom blocks are only partly
  // covered. The four levels make 12 + 2 + 1 + 1 = 16 blocks.
  const RgbaImage image = pattern_image(13, 9, 7);
  const std::vector<uint8_t> chain = rgba8_mip_chain(image, 4);
  const std::vector<uint8_t> blocks = compress_bc3_chain(chain, 13, 9, 4);
  ASSERT_EQ(blocks.size(), bc3_chain_size(13, 9, 4));
  const std::array<uint8_t, 8> common = most_common_alpha_block(blocks);
  // A second default: the first alpha block that is not the most common one
  // and still repeats, so fewer blocks take the default.
  std::map<std::array<uint8_t, 8>, int> counts;
  // The first 8 bytes of each 16-byte BC3 block are its alpha half; the other 8 are colour and are
  // not counted.
  for (size_t i = 0; i < blocks.size(); i += 16) {
    std::array<uint8_t, 8> a;
    std::memcpy(a.data(), blocks.data() + i, 8);
    ++counts[a];
  }
  std::array<uint8_t, 8> other{};
  for (const auto& [a, n] : counts)
    if (a != common && n >= 2) other = a;
  // These preconditions make the two passes below different: with two repeating alpha blocks, each
  // default leaves another set of blocks to be stored explicitly.
  ASSERT_NE(other, common);
  ASSERT_GE(counts[common], 3);
  ASSERT_GE(counts[other], 2);
  for (uint32_t format : {2u, 4u, 5u}) {
    for (const std::array<uint8_t, 8>& default_alpha : {common, other}) {
      const std::vector<uint8_t> payload = shared_alpha_payload(blocks, format, default_alpha.data());
      EXPECT_EQ(decode(payload, 13, 9, 4, format, uint32_t(payload.size())), blocks) << "format " << format;
    }
  }
}

TEST(TexturePayload, WriterFormatsRoundTrip) {
  const RgbaImage image = pattern_image(16, 12, 3);
  const std::vector<uint8_t> chain = rgba8_mip_chain(image, 5);
  const std::vector<uint8_t> blocks = compress_bc3_chain(chain, 16, 12, 5);
  for (TextureChoice choice : {TextureChoice::Rgba8, TextureChoice::Bc3, TextureChoice::SharedAlpha,
                               TextureChoice::SharedAlphaEndpoints, TextureChoice::SharedAlphaPlanes,
                               TextureChoice::SmallestBc3}) {
    const EncodedTexture t = encode_texture({image, 5, choice});
    const auto decoded = decode(t.payload, 16, 12, 5, t.format, uint32_t(t.payload.size()));
    // BC3 forms come back as compressed blocks, not as texels; only the raw format returns the
    // RGBA chain.
    EXPECT_EQ(decoded, choice == TextureChoice::Rgba8 ? chain : blocks) << "choice " << uint32_t(choice);
    // SmallestBc3 is a request to pick a form and has no format number of its own. Every other
    // choice here has the value of the format it writes.
    if (choice != TextureChoice::SmallestBc3) {
      EXPECT_EQ(t.format, uint32_t(choice));
    }
  }
}

TEST(TexturePayload, SmallestBc3FallsBackToPlainWhenNothingIsShared) {
  // One block: the shared-alpha form (8 + 8 + 1 + 8) can never beat 16 bytes.
  const EncodedTexture t = encode_texture({pattern_image(4, 4, 9), 1, TextureChoice::SmallestBc3});
  EXPECT_EQ(t.format, 1u);
  // An opaque image shares its one alpha block everywhere.
  RgbaImage opaque = pattern_image(64, 64, 5);
  for (size_t i = 3; i < opaque.pixels.size(); i += 4) opaque.pixels[i] = 255;
  const EncodedTexture s = encode_texture({opaque, 7, TextureChoice::SmallestBc3});
  EXPECT_TRUE(s.format == 2 || s.format == 4 || s.format == 5);
  // The 343 blocks take 5488 bytes as plain BC3, so the limit is 4116. With one alpha block shared
  // by all, the fixed part alone is enough: 8 + 2744 + 43 = 2795.
  EXPECT_LT(s.payload.size(), bc3_chain_size(64, 64, 7) * 3 / 4);
}

// Colours are weighted by alpha so that invisible texels do not bleed in. In the first case red is
// 255 * 255 / 383 = 170 and blue 255 * 128 / 383 = 85, while the green texel has no weight. Alpha
// itself is a plain average, 383 / 3 = 128. In the last case 10, 20 and 30 average to 20, and 40
// and 50 to 45.
TEST(TextureMips, AlphaWeightedAverage) {
  struct Case {
    uint32_t w, h;
    std::vector<uint8_t> level0;
    std::vector<uint8_t> level1;
  } cases[] = {
      // 3 x 1 folds into one texel weighted by alpha.
      {3, 1, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128}, {170, 0, 85, 128}},
      // All transparent: black and transparent, whatever the colours were.
      {2, 2, {255, 255, 255, 0, 9, 9, 9, 0, 200, 1, 1, 0, 7, 7, 7, 0}, {0, 0, 0, 0}},
      // 5 x 1 into 2: columns 0..2 and 3..4 (the odd column joins the last texel).
      {5, 1, {10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 255, 40, 40, 40, 255, 50, 50, 50, 255},
       {20, 20, 20, 255, 45, 45, 45, 255}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> chain(rgba8_chain_size(c.w, c.h, 2));
    // The mips are made in place: level 0 must already be at the front of a buffer sized for the
    // whole chain, and level 1 follows directly behind it.
    std::memcpy(chain.data(), c.level0.data(), c.level0.size());
    generate_rgba8_mips(chain.data(), c.w, c.h, 2);
    EXPECT_EQ(std::vector<uint8_t>(chain.begin() + long(c.level0.size()), chain.end()), c.level1) << c.w << "x" << c.h;
  }
}

TEST(WebPTexture, LosslessChainIsExact) {
  RgbaImage image{3, 1, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128}};
  const EncodedTexture t = encode_texture({image, 2, TextureChoice::WebP, true});
  ASSERT_EQ(t.format, 3u);
  const auto chain = decode(t.payload, 3, 1, 2, 3, uint32_t(t.payload.size()));
  // The middle texel is green with alpha 0, and its colour must survive too. The last four values
  // are the second level, which matches the weighted average tested above.
  EXPECT_EQ(chain, (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128, 170, 0, 85, 128}));

  const RgbaImage big = pattern_image(37, 21, 4);
  const EncodedTexture b = encode_texture({big, 6, TextureChoice::WebP, true});
  EXPECT_EQ(decode(b.payload, 37, 21, 6, 3, uint32_t(b.payload.size())), rgba8_mip_chain(big, 6));
}

TEST(WebPTexture, LossyStaysNearTheSource) {
  RgbaImage image{64, 32, std::vector<uint8_t>(64 * 32 * 4)};
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      uint8_t* p = &image.pixels[(y * 64 + x) * 4];
      p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 8), p[2] = 128, p[3] = 255;
    }
  const EncodedTexture t = encode_texture({image, 1, TextureChoice::WebP, false, 90});
  const auto chain = decode(t.payload, 64, 32, 1, 3, uint32_t(t.payload.size()));
  double squared = 0;
  // The bytes are promoted to int before the subtraction, so a negative difference does not wrap
  // round.
  for (size_t i = 0; i < chain.size(); ++i) squared += (chain[i] - image.pixels[i]) * (chain[i] - image.pixels[i]);
  const double rms = std::sqrt(squared / double(chain.size()));
  EXPECT_LT(rms, 4.0);
}

TEST(WebPTexture, Rejections) {
  const RgbaImage image = pattern_image(8, 4, 2);
  const std::vector<uint8_t> webp = encode_webp(image, true, 100);
  const uint32_t size = uint32_t(webp.size());
  std::vector<uint8_t> damaged = webp;
  // The first 30 bytes stay intact, so the picture's size still reads as 8 x 4 and the failure has
  // to come from decoding the body.
  for (size_t i = 30; i < damaged.size(); ++i) damaged[i] ^= 0x5A;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t w, h, mips, size;
    const char* error;
  } cases[] = {
      {"fits", webp, 8, 4, 4, size, ""},
      {"width 0", webp, 0, 4, 1, size, "Invalid WebP payload dimensions"},
      {"width 8193", webp, 8193, 4, 1, size, "Invalid WebP payload dimensions"},
      {"height 8193", webp, 8, 8193, 1, size, "Invalid WebP payload dimensions"},
      {"mips 0", webp, 8, 4, 0, size, "Invalid WebP payload dimensions"},
      {"mips 15", webp, 8, 4, 15, size, "Invalid WebP payload dimensions"},
      {"empty payload", webp, 8, 4, 1, 0, "Invalid WebP payload dimensions"},
      {"payload over raw size", webp, 1, 1, 1, 4 + 65536 + 1, "Invalid WebP payload dimensions"},
      {"stream too short", webp, 8, 4, 1, size + 1, "Incomplete scene payload"},
      {"other size", webp, 8, 5, 1, size, "Incorrect WebP scene dimensions"},
      {"not WebP", std::vector<uint8_t>(40, 7), 8, 4, 1, 40, "Incorrect WebP scene dimensions"},
      {"damaged body", damaged, 8, 4, 1, size, "Invalid WebP scene image"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_text([&] { decode(c.bytes, c.w, c.h, c.mips, 3, c.size); }), c.error) << c.name;
  }
}

}  // namespace
}  // namespace tidemere
