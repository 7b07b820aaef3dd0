/*
 * Follows a panel text from font to finished language pack: rendering it to a coverage image,
 * fitting that image to its place, packing the images of a language into one sheet, and writing
 * and reading back the sheets of every language. The font renderer and the full pack input are
 * costly to share by copying, so each is built on first use and then handed out as a const
 * reference, which lets the tests run in any order. Expected images are mostly other renders or
 * synthetic patterns instead of stored pictures. The last test also needs the pack file that the
 * build produces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ui_strings.h"
#include "overlay/language_pack.h"
#include "platform/error.h"
#include "render/read_buffer.h"
#include "tools/formats/language_pack_writer.h"
#include "tools/panel_gen/glyph_styles.h"
#include "tools/panel_gen/language_sheet.h"
#include "tools/panel_gen/mark_images.h"
#include "tools/panel_gen/sheet_packer.h"
#include "tools/panel_gen/text_renderer.h"

namespace tidemere {
namespace {

// Opens the five font files once for the whole run. The tests that need broken font sets construct
// their own TextRenderer and leave this one alone.
const TextRenderer& renderer() {
  static const TextRenderer instance(
      FontFiles{FONT_CJK_REGULAR, FONT_CJK_BOLD, FONT_LATIN_REGULAR, FONT_LATIN_BOLD, FONT_SYMBOLS});
  return instance;
}

// Fills row by row with seven repeating values from first upwards. The packing test starts glyph i
// at 10 * i + 1, so glyph 0 holds 1 to 7 and glyph 1 holds 11 to 17; pixels copied from the wrong
// glyph cannot match.
CoverageImage filled(int width, int height, uint8_t first) {
  CoverageImage image = blank_coverage(width, height);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(first + i % 7);
  return image;
}

// The right and bottom edges are exclusive, so rectangles that merely touch do not overlap: one at
// x = 0 with width 300 and one at x = 300 are apart.
bool overlaps(const GlyphRect& a, const GlyphRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// ------------------------------------------------------------ packing

TEST(SheetPacker, PlacesEveryGlyphApartAndCopiesItsPixels) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> sizes;  // (0, 0): no glyph
    uint32_t height;
  };
  // The heights follow from a sheet 1024 wide. Three glyphs of 300 share a shelf as tall as the
  // tallest, 20. In "wraps" no two fit side by side (600 + 500 is 1100), so the shelves add up to
  // 20 + 20 + 10 = 50. Missing glyphs take no room, as 30 + 2 = 32 shows, yet a sheet without any
  // glyph still has one row.
  const Case cases[] = {
      {"one", {{10, 5}}, 5},
      {"shelf", {{300, 20}, {300, 18}, {300, 16}}, 20},
      {"wraps", {{600, 20}, {600, 20}, {500, 10}}, 50},
      {"gaps", {{0, 0}, {40, 30}, {0, 0}, {1024, 2}}, 32},
      {"none", {{0, 0}}, 1},
  };
  for (const Case& c : cases) {
    std::vector<CoverageImage> images;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      const auto [w, h] = c.sizes[i];
      images.push_back(w > 0 ? filled(w, h, static_cast<uint8_t>(10 * i + 1)) : CoverageImage{});
    }
    const PackedSheet sheet = pack_sheet(images);
    EXPECT_EQ(sheet.height, c.height) << c.name;
    // Fatal, because the pixel comparison below indexes coverage by these dimensions.
    ASSERT_EQ(sheet.coverage.size(), size_t{glyph_sheet_width} * sheet.height) << c.name;
    for (size_t i = 0; i < images.size(); ++i) {
      const GlyphRect& r = sheet.glyphs[i];
      EXPECT_EQ(r.width, images[i].width) << c.name << " " << i;
      EXPECT_EQ(r.height, images[i].height) << c.name << " " << i;
      // A missing glyph keeps its slot in the list with zero size, so later glyphs keep their
      // index; it has no place or pixels to check.
      if (r.width == 0) continue;
      EXPECT_LE(r.x + r.width, glyph_sheet_width);
      EXPECT_LE(r.y + r.height, sheet.height);
      // Comparing with earlier glyphs only still covers every pair once.
      for (size_t j = 0; j < i; ++j)
        if (sheet.glyphs[j].width > 0) {
          EXPECT_FALSE(overlaps(r, sheet.glyphs[j])) << c.name << " " << i << " " << j;
        }
      for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
          ASSERT_EQ(sheet.coverage[(r.y + y) * size_t{glyph_sheet_width} + r.x + x], images[i].at(x, y)) << c.name;
    }
  }
}

TEST(SheetPacker, RefusesGlyphsThatDoNotFit) {
  // One pixel wider than a sheet, so no shelf could take it.
  const std::vector<CoverageImage> too_wide = {filled(1025, 4, 1)};
  EXPECT_THROW(pack_sheet(too_wide), Error);
  // 25 shelves of 100 rows: 2500 rows, more than a sheet holds.
  std::vector<CoverageImage> too_tall(25, filled(1000, 100, 1));
  EXPECT_THROW(pack_sheet(too_tall), Error);
  // 24 full-width glyphs of 96 rows make 2304 rows and must be accepted. With the refusal above,
  // this puts the height limit somewhere from 2304 to 2499.
  const std::vector<CoverageImage> exactly(24, filled(1024, 96, 1));
  EXPECT_EQ(pack_sheet(exactly).height, 2304u);
}

// ------------------------------------------------------------ text

bool border_is_empty(const CoverageImage& image) {
  // Looks at the outermost row and column on each side, where even the faintest coverage counts as
  // ink. An image of zero size passes, since neither loop runs.
  for (int x = 0; x < image.width; ++x)
    if (image.at(x, 0) != 0 || image.at(x, image.height - 1) != 0) return false;
  for (int y = 0; y < image.height; ++y)
    if (image.at(0, y) != 0 || image.at(image.width - 1, y) != 0) return false;
  return true;
}

// Counts pixels with any coverage at all, including the soft edges of strokes.
int inked(const CoverageImage& image) {
  return static_cast<int>(std::count_if(image.pixels.begin(), image.pixels.end(), [](uint8_t v) { return v > 0; }));
}

TEST(TextRenderer, TextsOfOneSizeShareTheirFrameAndKeepAnEmptyMargin) {
  struct Case {
    int language;
    const char* a;
    const char* b;
  };
  // Each pair sets a short text with little height against a longer one, some with accents,
  // capitals or descenders. Equal image heights show that the frame comes from the font size and
  // not from the ink of the particular text.
  const Case cases[] = {
      {ui_language::en, "a", "Aquarium"},
      {ui_language::fr, "oe", "Récif tropical"},
      {ui_language::zh, "一", "热带礁缸"},
      {ui_language::ja, "ー", "熱帯のサンゴ礁"},
      {ui_language::ko, "ㅡ", "열대 산호초"},
      {ui_language::de, "x", "Größe"},
  };
  for (const Case& c : cases) {
    const CoverageImage a = renderer().render(c.a, c.language, {28, false});
    const CoverageImage b = renderer().render(c.b, c.language, {28, false});
    EXPECT_EQ(a.height, b.height) << c.b;
    EXPECT_GT(b.width, a.width) << c.b;
    EXPECT_TRUE(border_is_empty(a)) << c.a;
    EXPECT_TRUE(border_is_empty(b)) << c.b;
    EXPECT_GT(inked(b), inked(a)) << c.b;
  }
}

TEST(TextRenderer, FallsBackForCharactersTheFirstFontLacksAndRefusesUnknownOnes) {
  // Arrows, the check mark and the option-key sign come from fallback fonts.
  const std::pair<const char*, bool> cases[] = {
      {"←", true}, {"↗", true}, {"✓", true}, {"⌥↩", true}, {"‹›", true}, {"−", true},
      {"\xee\x80\x80", false},   // a private-use character: in no font
      {"ok \xf4\x8f\xbf\xbd", false},
  };
  // Repeated for several languages because the language is an input to render, and the fallback
  // has to work whichever one is asked for.
  for (int language : {ui_language::en, ui_language::zh, ui_language::ko}) {
    for (const auto& [text, known] : cases) {
      if (known) {
        // A threshold of 20 pixels rather than zero, so a few stray specks do not pass for a drawn
        // sign.
        EXPECT_GT(inked(renderer().render(text, language, {36, false})), 20) << text << " " << language;
      } else {
        EXPECT_THROW(renderer().render(text, language, {36, false}), Error) << language;
      }
    }
  }
}

TEST(TextRenderer, RefusesAMissingFont) {
  const FontFiles good{FONT_CJK_REGULAR, FONT_CJK_BOLD, FONT_LATIN_REGULAR, FONT_LATIN_BOLD, FONT_SYMBOLS};
  for (int missing = 0; missing < 5; ++missing) {
    FontFiles files = good;
    // Pointers into this round's copy, so exactly one of the five paths is broken while the other
    // four stay valid. The refusal must come from the constructor, before anything is rendered.
    std::string* paths[] = {&files.cjk_regular, &files.cjk_bold, &files.latin_regular, &files.latin_bold, &files.symbols};
    *paths[missing] = "/nonexistent/font.ttf";
    EXPECT_THROW(TextRenderer{files}, Error) << missing;
  }
  // A font file without the CJK faces the languages need.
  FontFiles latin_only = good;
  // This file exists and opens, so what has to be refused here is its content, not its path.
  latin_only.cjk_bold = FONT_LATIN_BOLD;
  EXPECT_THROW(TextRenderer{latin_only}, Error);
}

// The byte comparisons of the language pack further down depend on this. Both images come from the
// same renderer, so it also shows that one render leaves nothing behind that changes the next.
TEST(TextRenderer, SameInputGivesSameImage) {
  const CoverageImage a = renderer().render("Silberne Stromschnellen", ui_language::de, {28, true});
  const CoverageImage b = renderer().render("Silberne Stromschnellen", ui_language::de, {28, true});
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.pixels, b.pixels);
}

TEST(RenderGlyph, ShrinksOnlyTextsWiderThanTheirPlace) {
  struct Case {
    const char* text;
    double max_width;
    bool shrinks;
  };
  // The same sentence appears with places of 252 and 600, so the width of the place alone decides
  // whether it shrinks.
  const Case cases[] = {
      {"Day", 56, false},
      {"Pull back toward your chest · Fish gather near you", 252, true},
      {"Pull back toward your chest · Fish gather near you", 600, false},
      {"Keep your shoulders and hand in view. Either side of your hand works.", 100, true},
  };
  for (const Case& c : cases) {
    const GlyphStyle style{GlyphKind::text, 26, false, c.max_width};
    const CoverageImage natural = renderer().render(c.text, ui_language::en, {26, false});
    const CoverageImage glyph = render_glyph(renderer(), c.text, ui_language::en, style);
    // The image has a margin on both sides, which does not count against the place, and one unit
    // of max_width is two image pixels: a place of 56 allows 112 pixels of text.
    EXPECT_LE(glyph.width - 2 * text_margin, 2 * c.max_width) << c.text;
    EXPECT_EQ(glyph.width < natural.width, c.shrinks) << c.text;
    if (!c.shrinks) {
      // A text that fits must come through untouched, pixel for pixel, and not be resampled at its
      // own size.
      EXPECT_EQ(glyph.pixels, natural.pixels) << c.text;
    }
  }
}

TEST(RenderGlyph, PadsShortImagesEvenlyToTheirMinimumHeight) {
  const CoverageImage natural = renderer().render("Hand in view", ui_language::en, {24, false});
  // Covers no minimum, a minimum already met, one row short, and two fixed heights.
  for (int min_height : {0, natural.height, natural.height + 1, 45, 60}) {
    GlyphStyle style{GlyphKind::text, 24, false, 460};
    style.min_height = min_height;
    const CoverageImage glyph = render_glyph(renderer(), "Hand in view", ui_language::en, style);
    ASSERT_GE(glyph.height, std::max(min_height, natural.height)) << min_height;
    const int extra = glyph.height - natural.height;
    EXPECT_EQ(extra % 2, 0) << min_height;
    // Padding is equal above and below, so an odd shortfall is rounded up by one row. With
    // min_height one more than natural.height, extra is 2 and the bound is 1 + 1 = 2.
    EXPECT_LE(extra, std::max(0, min_height - natural.height) + 1) << min_height;
    ASSERT_EQ(glyph.width, natural.width);
    // Skips the upper half of the padding, so the natural image must follow unchanged from there.
    // The equal ink count below then proves that the added rows are empty.
    const auto first = glyph.pixels.begin() + static_cast<ptrdiff_t>(extra / 2) * glyph.width;
    EXPECT_TRUE(std::equal(natural.pixels.begin(), natural.pixels.end(), first)) << min_height;
    EXPECT_EQ(inked(glyph), inked(natural)) << min_height;
  }
}

TEST(MarkImages, PicturesHaveTheirSizeInkAndMargin) {
  const CoverageImage mark = draw_title_mark();
  const CoverageImage chevron = draw_list_chevron();
  EXPECT_EQ(mark.width, 56);
  EXPECT_EQ(mark.height, 56);
  EXPECT_EQ(chevron.width, 20);
  EXPECT_EQ(chevron.height, 14);
  EXPECT_TRUE(border_is_empty(mark));
  EXPECT_TRUE(border_is_empty(chevron));
  // More than 627 of the 3136 pixels, so an outline that is almost blank fails.
  EXPECT_GT(inked(mark), 56 * 56 / 5);
  EXPECT_GT(inked(chevron), 30);
  // The chevron points down: its middle column is inked lower than its ends.
  const auto lowest_ink = [&](int x) {
    for (int y = chevron.height - 1; y >= 0; --y)
      if (chevron.at(x, y) > 128) return y;
    return -1;
  };
  EXPECT_GT(lowest_ink(10), lowest_ink(4) + 3);
}

// ------------------------------------------------------------ the pack

const LanguagePackInput& pack_input() {
  static const LanguagePackInput input = [] {
    LanguagePackInput pack;
    for (int language = 0; language < ui_language_count; ++language) {
      const PackedSheet sheet = build_language_sheet(renderer(), language);
      LanguageSheetInput& s = pack.sheets[static_cast<size_t>(language)];
      s.height = sheet.height;
      s.glyphs = sheet.glyphs;
      s.coverage = sheet.coverage;
    }
    return pack;
  }();
  return input;
}

TEST(LanguagePack, EveryTextHasItsGlyphAndThePackReadsBack) {
  const LanguagePackInput& input = pack_input();
  const std::vector<uint8_t> bytes = write_language_pack(input);
  InputStream stream = InputStream::from_memory(bytes.data(), bytes.size());
  const auto sheets = read_language_pack(stream);
  // The reader must use up exactly what the writer produced, with no bytes left over.
  EXPECT_EQ(stream.remaining(), 0u);

  for (int language = 0; language < ui_language_count; ++language) {
    const LanguageSheet& sheet = sheets[static_cast<size_t>(language)];
    const LanguageSheetInput& written = input.sheets[static_cast<size_t>(language)];
    EXPECT_EQ(sheet.glyphs, written.glyphs);
    EXPECT_EQ(sheet.coverage, written.coverage);
    for (size_t key = 0; key < glyph_table_size; ++key) {
      // The string table is flat, with ui_key_count entries per language, and an empty string
      // marks a key without text.
      const bool has_text = ui_strings[static_cast<size_t>(language) * ui_key_count + key][0] != '\0';
      // These two keys are drawn as pictures, so they have a glyph although they may have no text.
      const bool picture = key == ui_key::title_mark || key == ui_key::list_chevron;
      const GlyphRect& r = sheet.glyphs[key];
      // Checks both directions: a text without a glyph fails, and so does a glyph for a key that
      // has neither text nor picture.
      EXPECT_EQ(r.width > 0 && r.height > 0, has_text || picture) << "key " << key << " language " << language;
      if (r.width == 0) continue;
      if (!picture) {
        EXPECT_LE(r.width - 2 * text_margin, 2 * glyph_styles[key].max_width) << "key " << key;
      }
      // Some ink in every glyph.
      int ink = 0;
      for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) ink += sheet.coverage[(r.y + y) * size_t{sheet.width} + r.x + x] > 0;
      EXPECT_GT(ink, 0) << "key " << key << " language " << language;
    }
  }
  // The same run again writes the same bytes.
  LanguagePackInput again = input;
  // Only the Korean sheet is generated afresh; the others are copies. Equal bytes therefore show
  // that both the generator and the writer repeat themselves.
  again.sheets[ui_language::ko].coverage = build_language_sheet(renderer(), ui_language::ko).coverage;
  EXPECT_EQ(write_language_pack(again), bytes);
}

TEST(LanguagePack, TheBuiltPackIsTheGeneratorsOutput) {
  const std::string path = std::string(TIDEMERE_BIN_DIR) + "/assets/aquarium/panel.tdu";
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path;
  const std::vector<uint8_t> built((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Compares the file from the build with what the generator makes now, so a pack left over from
  // older strings, fonts or styles fails here.
  EXPECT_EQ(built, write_language_pack(pack_input()));
}

}  // namespace
}  // namespace tidemere
