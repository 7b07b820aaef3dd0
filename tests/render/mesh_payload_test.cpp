/*
 * Exercises the reading and writing of mesh buffers stored lane by lane, where a lane holds one
 * 32-bit column of the elements behind a mode byte. Hand-built lanes pin the byte layout and the
 * error texts, so the decoder is checked without the encoder; after that, generated elements go
 * through encoder and decoder and must return bit for bit. Streams here read from byte vectors
 * held in named variables, since the helper that makes them refuses temporaries. Each read moves
 * its stream on, which is why several tests look at what remains.
 */
#include "render/mesh_payload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/render/error_text.h"
#include "tools/formats/byte_writer.h"
#include "tools/formats/lane_writer.h"

namespace tidemere {
namespace {

using testing::error_text;
using testing::stream_of;

// One lane of three elements: mode, optional exponent, four byte planes.
std::vector<uint8_t> one_lane(std::vector<uint8_t> head, const std::vector<uint32_t>& codes) {
  // The low bytes of all codes come first, then the next higher bytes: 0x11223344 puts 0x44 in the
  // first plane and 0x11 in the last.
  for (int j = 0; j < 4; ++j)
    for (uint32_t u : codes) head.push_back(uint8_t(u >> (8 * j)));
  return head;
}

std::vector<uint32_t> decode_u32(const std::vector<uint8_t>& lanes, size_t element_size, size_t count) {
  InputStream in = stream_of(lanes);
  // The length passed is that of the decoded buffer, not of the coded lanes: three elements of 8
  // bytes ask for 24. The result is interleaved again, element by element.
  const std::vector<uint8_t> bytes = decode_lanes(in, count * element_size, element_size);
  std::vector<uint32_t> values(bytes.size() / 4);
  std::memcpy(values.data(), bytes.data(), bytes.size());
  return values;
}

TEST(LaneDecoding, ModesDecodeTheirValues) {
  const float one_and_half = 1.5f;
  // Expected values are compared as bit patterns, so a float has to match exactly and not just
  // nearly.
  uint32_t one_and_half_bits;
  std::memcpy(&one_and_half_bits, &one_and_half, 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> lane;
    std::vector<uint32_t> values;
  } cases[] = {
      {"plain", {0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0x80}, {1, 0xFFFFFFFF, 0x80000007}},
      {"planes", one_lane({1}, {0x11223344, 0, 0xFFFFFFFF}), {0x11223344, 0, 0xFFFFFFFF}},
      // Zigzag codes 10, 4, 1 are the deltas +5, +2, -1.
      {"delta", one_lane({2}, {10, 4, 1}), {5, 7, 6}},
      {"delta wraps", one_lane({2}, {1, 2, 0}), {0xFFFFFFFF, 0, 0}},
      // 384 (zigzag 768) at exponent 8 is 1.5; then -384 back to 0.
      {"fixed float", one_lane({4, 8}, {768, 767, 0}), {one_and_half_bits, 0, 0}},
      {"fixed float exponent 0", one_lane({4, 0}, {6, 0, 0}), {0x40400000, 0x40400000, 0x40400000}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_u32(c.lane, 4, 3), c.values) << c.name;
}

TEST(LaneDecoding, LaneZeroReferencesTheFirstColumn) {
  // Codes 200, 2, 2 are the deltas +100, +1, +1. The second lane is not a running sum: each value
  // is lane 0's at the same element plus its own difference, giving 101, 99 and 102.
  std::vector<uint8_t> lanes = one_lane({2}, {200, 2, 2});  // 100, 101, 102
  const std::vector<uint8_t> second = one_lane({3}, {2, 3, 0});  // +1, -2, +0 against lane 0
  lanes.insert(lanes.end(), second.begin(), second.end());
  EXPECT_EQ(decode_u32(lanes, 8, 3), (std::vector<uint32_t>{100, 101, 101, 99, 102, 102}));
}

TEST(LaneDecoding, Rejections) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t length, element;
    const char* error;
  } cases[] = {
      {"element 0", {}, 0, 0, "Invalid mesh dimensions"},
      {"element 6", {}, 12, 6, "Invalid mesh dimensions"},
      {"index length not whole triangles", {}, 16, 12, "Invalid mesh dimensions"},
      {"mode 5", one_lane({5}, {0, 0, 0}), 12, 4, "Invalid mesh lane"},
      {"mode 255", one_lane({255}, {0, 0, 0}), 12, 4, "Invalid mesh lane"},
      {"mode 3 in lane 0", one_lane({3}, {0, 0, 0}), 12, 4, "Invalid mesh lane"},
      {"exponent 25", one_lane({4, 25}, {0, 0, 0}), 12, 4, "Invalid mesh lane"},
      {"exponent 24", one_lane({4, 24}, {0, 0, 0}), 12, 4, ""},
      {"no mode byte", {}, 12, 4, "Invalid mesh lane"},
      {"no exponent byte", {4}, 12, 4, "Incomplete scene payload"},
      {"planes cut short", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 12, 4, "Incomplete scene payload"},
      {"second lane missing", one_lane({1}, {0, 0, 0}), 24, 8, "Invalid mesh lane"},
      // A header that promises 1.5 million vertices fails on the data at hand.
      {"huge with one bad mode", {9}, 36 * 1'500'000, 36, "Invalid mesh lane"},
      {"huge with one good mode", {1, 0}, 36 * 1'500'000, 36, "Incomplete scene payload"},
      {"empty buffer", {1, 1, 1}, 0, 12, ""},
  };
  // An empty error text means the call must succeed, as at exponent 24, the highest one accepted.
  // The two huge cases request 54,000,000 bytes from one or two bytes of input.
  for (const Case& c : cases) {
    InputStream in = stream_of(c.bytes);
    EXPECT_EQ(error_text([&] { decode_lanes(in, c.length, c.element); }), c.error) << c.name;
  }
}

TEST(ReadBuffer, PlainReadsBytesAsStored) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  InputStream in = stream_of(bytes);
  EXPECT_EQ(read_buffer(in, 12, 12, false), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12));
  EXPECT_EQ(in.remaining(), 1u);
  // The first read left one byte of the 13, too few for 12, and the caller's own message replaces
  // the default one.
  EXPECT_EQ(error_text([&] { read_buffer(in, 12, 12, false, "Incomplete biome asset"); }), "Incomplete biome asset");
  InputStream again = stream_of(bytes);
  EXPECT_EQ(error_text([&] { read_buffer(again, 24, 12, false); }), "Incomplete scene payload");
}

TEST(ReadExact, ShortReadFails) {
  const std::vector<uint8_t> bytes(5, 1);
  uint8_t out[8];
  InputStream in = stream_of(bytes);
  // Reading exactly what is left succeeds; only the next byte fails.
  EXPECT_EQ(error_text([&] { read_exact(in, out, 5); }), "");
  EXPECT_EQ(error_text([&] { read_exact(in, out, 1); }), "Incomplete scene payload");
}

// A buffer with one lane of each kind the encoder should find best.
std::vector<uint8_t> sample_elements(size_t count) {
  std::vector<uint8_t> bytes;
  // The seed must not be zero, because the shifts and xors below would then yield zero for ever.
  uint32_t noise = 12345;
  for (size_t i = 0; i < count; ++i) {
    noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
    append_u32(bytes, uint32_t(1000 + 3 * i));          // steady steps: delta
    // The steps alternate between +4 and +2 (1000, 1004, 1006), while the difference from lane 0
    // is just 0 or 1.
    append_u32(bytes, uint32_t(1000 + 3 * i + i % 2));  // follows lane 0: lane-zero difference
    // Eight fractional bits hold every i / 256 exactly, as the fixed-point mode requires.
    append_f32(bytes, float(i) / 256.0f);               // fixed-point float
    append_u32(bytes, noise);                           // noise: plain or planes
    append_u32(bytes, (noise >> 9) % 4);                // small random values: planes
  }
  return bytes;
}

TEST(LaneEncoding, EveryModeRoundTripsBitExact) {
  const std::vector<uint8_t> bytes = sample_elements(50);
  // Lane 0 never takes LaneZero, having no earlier lane to refer to, and FixedFloat is forced only
  // on the lane whose floats it can hold exactly.
  const std::vector<LaneMode> all[] = {
      {LaneMode::Plain, LaneMode::Plain, LaneMode::Plain, LaneMode::Plain, LaneMode::Plain},
      {LaneMode::Planes, LaneMode::Planes, LaneMode::Planes, LaneMode::Planes, LaneMode::Planes},
      {LaneMode::Delta, LaneMode::Delta, LaneMode::Delta, LaneMode::Delta, LaneMode::Delta},
      {LaneMode::Planes, LaneMode::LaneZero, LaneMode::LaneZero, LaneMode::LaneZero, LaneMode::LaneZero},
      {LaneMode::Delta, LaneMode::Planes, LaneMode::FixedFloat, LaneMode::Plain, LaneMode::LaneZero},
      {},  // chosen by the encoder
  };
  for (const auto& modes : all) {
    const std::vector<uint8_t> coded = encode_lanes(bytes, 20, modes);
    InputStream in = stream_of(coded);
    EXPECT_EQ(decode_lanes(in, bytes.size(), 20), bytes) << "modes " << modes.size();
    // Nothing may be left over, or data following the lanes would be read from the wrong place.
    EXPECT_EQ(in.remaining(), 0u);
  }
}

TEST(LaneEncoding, PicksTheModeThatFitsEachLane) {
  // Lane 3 goes unchecked below, since noise may end up plain or in planes.
  const std::vector<LaneMode> modes = choose_lane_modes(sample_elements(400), 20);
  EXPECT_EQ(modes[0], LaneMode::Delta);
  EXPECT_EQ(modes[1], LaneMode::LaneZero);
  EXPECT_EQ(modes[2], LaneMode::FixedFloat);
  EXPECT_EQ(modes[4], LaneMode::Planes);
}

TEST(LaneEncoding, FixedFloatOnlyWhereExact) {
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  // A value fits if it is a signed 32-bit integer divided by a power of two up to 2^24. So -2.25
  // is -9 / 4, but 0.1f needs 27 fractional bits, 2^31 is one past the largest integer, and -0.0f
  // would lose its sign.
  struct Case {
    float value;
    bool representable;
  } cases[] = {{1.5f, true},         {-2.25f, true},      {0.0f, true},       {-0.0f, false},
               {0.1f, false},        {1.0f / (1 << 24), true}, {1.0f / (1 << 25), false},
               {2147483648.0f, false}, {NAN, false},      {INFINITY, false},  {3.0e9f, false}};
  for (const Case& c : cases) {
    const auto lane = encode_lane({bits(c.value)}, {0}, false, LaneMode::FixedFloat);
    EXPECT_EQ(lane.has_value(), c.representable) << c.value;
    if (lane) {
      EXPECT_EQ(decode_u32(*lane, 4, 1), std::vector<uint32_t>{bits(c.value)}) << c.value;
    }
  }
  // Refused although the value equals its reference: the flag marks this as the first lane, which
  // the decoder rejects in this mode too.
  EXPECT_FALSE(encode_lane({1}, {1}, true, LaneMode::LaneZero).has_value());
}

}  // namespace
}  // namespace tidemere
