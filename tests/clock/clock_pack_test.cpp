/*
 * Writes sample clock packs to memory and reads them back, checking that every field survives and
 * that damaged bytes give a fixed error text. The cases turn a byte vector into an InputStream,
 * parse it with read_clock_pack and compare either the parsed data or the message of the error.
 * Packs come from one writer in two forms: one takes faces already in BC3, the other takes
 * pictures and compresses them itself.
 */
#include "clock/clock_pack.h"

#include <gtest/gtest.h>

#include "tests/render/error_text.h"
#include "tools/formats/byte_writer.h"
#include "tools/formats/clock_pack_writer.h"
#include "tools/formats/sample_files.h"

namespace tidemere {
namespace {

using testing::error_text;
using testing::stream_of;

std::string pack_error(const std::vector<uint8_t>& bytes) {
  InputStream in = stream_of(bytes);
  return error_text([&] { read_clock_pack(in); });
}

// Starts from faces that are already compressed, so a changed height gives a payload of matching
// length. The default of 8 is the height the cases in FaceRules patch away from.
std::vector<uint8_t> sample_bytes(uint32_t height = 8) {
  const ClockPackInput input = sample_clock_pack(height);
  return write_clock_pack(sample_clock_faces(height), input.relief, input.etch);
}

TEST(ClockPack, RoundTrip) {
  const ClockPackInput input = sample_clock_pack(12);
  const auto faces = sample_clock_faces(12);
  const std::vector<uint8_t> bytes = write_clock_pack(faces, input.relief, input.etch);
  InputStream in = stream_of(bytes);
  const ClockPackData pack = read_clock_pack(in);
  for (size_t f = 0; f < clock_face_count; ++f) {
    EXPECT_EQ(pack.faces[f].width, 384u);
    EXPECT_EQ(pack.faces[f].height, 12u);
    EXPECT_EQ(pack.faces[f].dial, faces[f].dial);
    EXPECT_EQ(pack.faces[f].carving, faces[f].carving);
    EXPECT_EQ(pack.faces[f].bc3, faces[f].bc3);
  }
  EXPECT_EQ(pack.relief.pixels, input.relief.pixels);
  EXPECT_EQ(pack.etch.pixels, input.etch.pixels);
  // Nothing may be left over: a reader that skipped a field at the end would still pass the
  // comparisons above.
  EXPECT_EQ(in.remaining(), 0u);
}

TEST(ClockPack, WriterCompressesFacesToBc3) {
  const ClockPackInput input = sample_clock_pack(8);
  const std::vector<uint8_t> bytes = write_clock_pack(input);
  InputStream in = stream_of(bytes);
  const ClockPackData pack = read_clock_pack(in);
  EXPECT_EQ(pack.faces[6].bc3, compress_bc3(input.faces[6].image.pixels.data(), 384, 8));
}

// BC3 stores 16 bytes for each 4 by 4 block, one byte per pixel, so the payload must be height
// times 384 bytes. At height 8 that is 3072, and 3071 is refused, as is a height of 12, which
// would need 4608.
TEST(ClockPack, FaceRules) {
  // Fields of face 0: width at 4, height at 8, payload size at 44.
  struct Case {
    const char* name;
    size_t offset;
    uint32_t value;
    const char* error;
  } cases[] = {
      {"width 383", 4, 383, "Invalid clock face"},
      {"width 385", 4, 385, "Invalid clock face"},
      {"height 0", 8, 0, "Invalid clock face"},
      {"height 6", 8, 6, "Invalid clock face"},
      {"height 12 with the payload of 8", 8, 12, "Invalid clock face"},
      {"payload one short", 44, 8 * 384 - 1, "Invalid clock face"},
      {"magic TDC2", 0, 0x32434454, "Unknown clock pack"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = sample_bytes();
    // Overwrites a single field in a fresh copy, so each case breaks one rule alone.
    put_u32(bytes, c.offset, c.value);
    EXPECT_EQ(pack_error(bytes), c.error) << c.name;
  }
  EXPECT_EQ(pack_error(sample_bytes(4)), "");
  EXPECT_EQ(pack_error(sample_bytes(1024)), "");
  // 1028 is a multiple of 4 just as 1024 is, so it is the upper limit that refuses it, not the
  // block size.
  EXPECT_EQ(pack_error(sample_bytes(1028)), "Invalid clock face");
}

TEST(ClockPack, TruncationsAreIncomplete) {
  const std::vector<uint8_t> bytes = sample_bytes(4);
  const size_t faces_end = 4 + 7 * (44 + 4 + 4 * 384);
  // Every cut through the faces and relief, then a dense sample of the etch.
  std::vector<size_t> cuts;
  for (size_t cut = 0; cut < faces_end + 6144 + 16; ++cut) cuts.push_back(cut);
  for (size_t cut = faces_end + 6144 + 16; cut < bytes.size(); cut += 4099) cuts.push_back(cut);
  // Steps of 4099 may jump over the final byte, so the cut that loses only that byte is added by
  // hand.
  cuts.push_back(bytes.size() - 1);
  for (size_t cut : cuts)
    EXPECT_EQ(pack_error(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut))),
              "Incomplete furnishing resource")
        << "cut at " << cut;
  // Opening is outside error_text, so a missing file must show itself in the read, with the same
  // text as a truncated one.
  InputStream missing = InputStream::open_file("/nonexistent/clocks.tdc");
  EXPECT_EQ(error_text([&] { read_clock_pack(missing); }), "Incomplete furnishing resource");
}

}  // namespace
}  // namespace tidemere
