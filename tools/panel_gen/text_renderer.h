// Renders one line of UTF-8 text into a coverage image with FreeType and
// HarfBuzz, in the fonts of its language, falling back to further fonts for
// characters the first one lacks (arrows, the check mark, key symbols).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tools/panel_gen/coverage_image.h"

namespace tidemere {

struct FontFiles {
  std::string cjk_regular;    // NotoSansCJK-Regular.ttc (SC, JP and KR faces)
  std::string cjk_bold;       // NotoSansCJK-Bold.ttc
  std::string latin_regular;  // NotoSans-Regular.ttf
  std::string latin_bold;     // NotoSans-Bold.ttf
  std::string symbols;        // DejaVuSans.ttf
};

struct TextStyle {
  double pixel_size = 28;  // em size in sheet pixels
  bool bold = false;
};

// Every image has the same vertical frame for a given size: the baseline sits
// at the same height and the box is centred on the middle of capitals and
// ideographs, so labels drawn centred on a row share one baseline. Two pixels
// of empty margin surround the text so that filtering never picks up a
// neighbouring glyph of the sheet.
inline constexpr int text_margin = 2;

class TextRenderer {
 public:
  explicit TextRenderer(const FontFiles& files);  // throws Error when a font is missing
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // language: index in table order (zh, en, ja, ko, de, fr). Throws Error
  // for a character none of the language's fonts has.
  CoverageImage render(std::string_view text, int language, const TextStyle& style) const;

 private:
  struct Fonts;
  std::unique_ptr<Fonts> fonts_;
};

}  // namespace tidemere
