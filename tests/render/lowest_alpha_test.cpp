// The least alpha of a decoded texture chain, which decides whether a
// batch's coverage test can ever discard: RGBA8 texels, and BC3 alpha blocks
// in both interpolation modes, counting only the indices a block uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/asset_pack.h"

namespace tidemere {
namespace {

// One BC3 block: alpha endpoints, one 3-bit index for all 16 texels but
// `odd` at texel 5, then an opaque white colour half.
std::vector<uint8_t> bc3_block(uint8_t a0, uint8_t a1, int index, int odd) {
  uint64_t bits = 0;
  for (int t = 0; t < 16; ++t) bits |= static_cast<uint64_t>(t == 5 ? odd : index) << (3 * t);
  std::vector<uint8_t> b{a0, a1};
  for (int i = 0; i < 6; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  for (int i = 0; i < 8; ++i) b.push_back(0xFF);
  return b;
}

float least(const std::vector<uint8_t>& bytes, bool bc3) {
  DecodedTexture t;
  t.width = 4;
  t.height = 4;
  t.mip_count = 1;
  t.bc3 = bc3;
  t.bytes = bytes;
  return lowest_alpha(t);
}

TEST(LowestAlpha, Rgba8TakesTheLeastAlphaOfAnyLevel) {
  std::vector<uint8_t> chain(4 * 21, 200);  // 4x4, 2x2, 1x1 levels
  chain[4 * 20 + 3] = 17;                   // the last level's only texel
  chain[4 * 20 + 0] = 3;                    // colour never counts
  EXPECT_FLOAT_EQ(least(chain, false), 17.0f / 255.0f);
  EXPECT_EQ(least({}, false), 0.0f);
}

TEST(LowestAlpha, Bc3CountsOnlyTheIndicesUsed) {
  struct Case {
    uint8_t a0, a1;
    int index, odd;
    int expected;
  };
  for (const Case c : {
           Case{255, 100, 0, 0, 255},  // only a0
           Case{255, 100, 0, 1, 100},  // a1 at one texel
           Case{240, 100, 0, 7, 120},  // eight-value mode: (1 a0 + 6 a1) / 7
           Case{100, 240, 5, 5, 212},  // six-value mode: (1 a0 + 4 a1) / 5
           Case{100, 240, 0, 6, 0},    // six-value mode: index 6 is 0
           Case{100, 240, 7, 7, 255},  // and index 7 is 255
       }) {
    EXPECT_EQ(static_cast<int>(least(bc3_block(c.a0, c.a1, c.index, c.odd), true) * 255.0f + 0.5f), c.expected)
        << int(c.a0) << " " << int(c.a1) << " " << c.index << " " << c.odd;
  }
  std::vector<uint8_t> two = bc3_block(255, 250, 0, 0);
  const std::vector<uint8_t> low = bc3_block(255, 30, 0, 1);
  two.insert(two.end(), low.begin(), low.end());
  EXPECT_FLOAT_EQ(least(two, true), 30.0f / 255.0f);
}

}  // namespace
}  // namespace tidemere
