/*
 * Checks the run-length coding of glyph coverage and the reader of whole language packs. Packs are
 * written in memory from sample input, then read back either intact or with one thing changed.
 * Failures are compared by message text, where an empty string means the read succeeded, so a test
 * fails when a pack is rejected for a different reason than expected.
 */
#include "overlay/language_pack.h"

#include <gtest/gtest.h>

#include "tests/render/error_text.h"
#include "tools/formats/byte_writer.h"
#include "tools/formats/language_pack_writer.h"
#include "tools/formats/sample_files.h"

namespace tidemere {
namespace {

using testing::error_text;
using testing::starts_with;
using testing::stream_of;

std::string pack_error(const std::vector<uint8_t>& bytes) {
  InputStream in = stream_of(bytes);
  return error_text([&] { read_language_pack(in); });
}

// A control byte of 0x80 or more stands for its low seven bits plus one zeros, so 0xFF gives 128.
// A smaller one is followed by its value plus one literal bytes, so 0x02 takes three. Three
// failures are told apart: input ending inside a literal, a run passing the expected size, and
// input ending cleanly before that size is reached.
TEST(GlyphRuns, Unpacking) {
  struct Case {
    const char* name;
    std::vector<uint8_t> packed;
    size_t size;
    std::vector<uint8_t> out;
    const char* error;
  } cases[] = {
      {"0xFF is 128 zeros", {0xFF}, 128, std::vector<uint8_t>(128, 0), ""},
      {"0x80 is one zero", {0x80}, 1, {0}, ""},
      {"literal", {0x02, 7, 8, 9, 0x81}, 5, {7, 8, 9, 0, 0}, ""},
      {"literal of 128", [] { std::vector<uint8_t> p(129, 5); p[0] = 0x7F; return p; }(), 128,
       std::vector<uint8_t>(128, 5), ""},
      {"one byte short", {0xFF}, 129, {}, "Incomplete glyph sheet"},
      {"one byte over", {0xFF}, 127, {}, "Invalid glyph run"},
      {"literal over the end", {0x03, 1, 2, 3, 4}, 3, {}, "Invalid glyph run"},
      {"literal control at the end", {0x80, 0x05}, 10, {}, "Incomplete glyph run"},
      {"literal cut short", {0x05, 1, 2, 3}, 10, {}, "Incomplete glyph run"},
      {"nothing", {}, 1, {}, "Incomplete glyph sheet"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(error_text([&] { out = unpack_coverage(c.packed.data(), c.packed.size(), c.size); }), c.error)
        << c.name;
    // A failed unpack leaves out unassigned, so the bytes are compared only where no error is
    // expected.
    if (!*c.error) {
      EXPECT_EQ(out, c.out) << c.name;
    }
  }
}

TEST(GlyphRuns, PackingRoundTrips) {
  std::vector<std::vector<uint8_t>> coverages = {
      {0},
      {5},
      std::vector<uint8_t>(1000, 0),
      std::vector<uint8_t>(1000, 200),
      {0, 0, 1, 0, 0, 0, 2, 0, 3},
      {1, 0, 0},
  };
  std::vector<uint8_t> mixed(5000);
  // The fixed non-zero seed makes the same bytes on every run; this shift generator would stay at
  // zero if started there. A top byte below 150 gives a zero, so somewhat over half the texels are
  // empty and zero runs mix with literals.
  uint32_t s = 99;
  for (auto& b : mixed) {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    b = (s >> 24) < 150 ? 0 : uint8_t(s);
  }
  coverages.push_back(mixed);
  for (const auto& coverage : coverages) {
    const std::vector<uint8_t> packed = pack_coverage(coverage);
    EXPECT_EQ(unpack_coverage(packed.data(), packed.size(), coverage.size()), coverage) << coverage.size();
  }
  // Empty space costs one byte per 128 texels.
  EXPECT_EQ(pack_coverage(std::vector<uint8_t>(1024 * 4, 0)).size(), 32u);
}

TEST(LanguagePack, RoundTrip) {
  const LanguagePackInput input = sample_language_pack(12);
  const std::vector<uint8_t> bytes = write_language_pack(input);
  InputStream in = stream_of(bytes);
  const auto sheets = read_language_pack(in);
  for (size_t s = 0; s < language_sheet_count; ++s) {
    EXPECT_EQ(sheets[s].width, 1024u);
    EXPECT_EQ(sheets[s].height, 12u);
    EXPECT_EQ(sheets[s].glyph_count, input.sheets[s].glyph_count);
    EXPECT_EQ(sheets[s].glyphs, input.sheets[s].glyphs);
    EXPECT_EQ(sheets[s].coverage, input.sheets[s].coverage);
  }
}

TEST(LanguagePack, SheetHeaderRules) {
  struct Case {
    const char* name;
    uint32_t width, height, glyphs;
    const char* error;
  } cases[] = {
      {"tallest", 1024, 2304, 133, ""},
      {"shortest", 1024, 1, 73, ""},
      {"height 2305", 1024, 2305, 133, "Invalid glyph table"},
      {"height 0", 1024, 0, 133, "Invalid glyph table"},
      {"width 1023", 1023, 8, 133, "Invalid glyph table"},
      {"width 1025", 1025, 8, 133, "Invalid glyph table"},
      {"74 glyphs", 1024, 8, 74, "Invalid glyph table"},
      {"134 glyphs", 1024, 8, 134, "Invalid glyph table"},
  };
  for (const Case& c : cases) {
    LanguagePackInput input = sample_language_pack(1);
    for (auto& sheet : input.sheets) {
      sheet.width = c.width;
      sheet.height = c.height;
      sheet.glyph_count = c.glyphs;
      // The coverage is resized to match the changed width and height, so the header value is the
      // only thing the reader can object to.
      sheet.coverage.assign(size_t(c.width) * c.height, 0);
    }
    EXPECT_EQ(pack_error(write_language_pack(input)), c.error) << c.name;
  }
  for (uint32_t count : accepted_glyph_counts) {
    LanguagePackInput input = sample_language_pack(2);
    // Only sheet 5 changes, so each accepted count is tried beside sheets that keep the sample's
    // own counts.
    input.sheets[5].glyph_count = count;
    EXPECT_EQ(pack_error(write_language_pack(input)), "") << count;
  }
}

TEST(LanguagePack, FileLevelRejections) {
  const std::vector<uint8_t> valid = write_language_pack(sample_language_pack(3));
  std::vector<uint8_t> magic = valid;
  magic[3] = '1';
  EXPECT_EQ(pack_error(magic), "Invalid language pack");
  std::vector<uint8_t> packed_size = valid;
  // Skips the four-byte magic and the first 12 bytes of the first sheet's header to reach its
  // packed size. One byte over 3 MiB is refused as a bad table, while exactly 3 MiB below passes
  // that check and fails only because the file ends too soon.
  put_u32(packed_size, 4 + 12, 3'145'729);
  EXPECT_EQ(pack_error(packed_size), "Invalid glyph table");
  std::vector<uint8_t> big_but_short = valid;
  put_u32(big_but_short, 4 + 12, 3'145'728);
  EXPECT_EQ(pack_error(big_but_short), "Incomplete furnishing resource");
  std::vector<uint8_t> trailing = valid;
  trailing.push_back(0);
  EXPECT_EQ(pack_error(trailing), "");
  // Opening happens outside error_text, so a missing file must not throw here; the error has to
  // come from the first read.
  InputStream missing = InputStream::open_file("/nonexistent/panel.tdu");
  EXPECT_EQ(error_text([&] { read_language_pack(missing); }), "Incomplete furnishing resource");
}

// Cuts run from an empty file to one byte short of the full pack. Even a cut inside the magic must
// report missing data, not an invalid pack.
TEST(LanguagePack, EveryTruncationFails) {
  const std::vector<uint8_t> bytes = write_language_pack(sample_language_pack(2));
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const std::string error = pack_error(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
    EXPECT_TRUE(starts_with(error, "Incomplete ")) << "cut at " << cut << ": " << error;
  }
}

}  // namespace
}  // namespace tidemere
