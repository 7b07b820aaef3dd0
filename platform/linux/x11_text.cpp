/*
 * Measures and draws UTF-8 by splitting it into stretches that one font can render. The
 * constructor builds an ordered list of faces but opens just the first; font_for opens a fallback
 * when a character first needs it. width and draw both go through runs, which decodes the text and
 * hands over one stretch at a time, so they agree on fonts and advances. The face list is shared
 * state that even measuring may change.
 */
#include "platform/linux/x11_text.h"

namespace tidemere {

// The lead byte gives the count of continuation bytes and the first payload bits, and each
// continuation byte adds six more. E2 82 AC starts as 0x02, becomes 0x82, then 0x20AC.
std::vector<uint32_t> decode_utf8(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    uint32_t code = extra == 0 ? c : extra == 1 ? c & 0x1Fu : extra == 2 ? c & 0x0Fu : c & 0x07u;
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    static constexpr uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    // Testing valid first keeps extra = -1 from indexing the table. C0 AF decodes to 0x2F, below
    // the 0x80 a two-byte form must reach, so it is rejected.
    if (valid && (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
    if (!valid) {
      // One replacement stands for the bad byte and the continuation bytes behind it, so a
      // truncated E2 82 gives a single U+FFFD. Stepping past at least one byte guarantees
      // progress.
      out.push_back(0xFFFD);
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
      continue;
    }
    out.push_back(code);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// Both substitutions must precede the sort, since they fill in the configured aliases and display
// defaults it matches on. If the main face fails to open, ok() stays false and the metrics stay 0.
X11Text::X11Text(Display* display, int screen, double pixel_size, bool bold) : display_(display) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixel_size);
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  XftDefaultSubstitute(display, screen, pattern);
  FcResult result = FcResultNoMatch;
  // Sorted by closeness and trimmed to the fonts that add characters: the
  // fallback chain for whatever the main face lacks.
  FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
  for (int i = 0; set && i < set->nfont; ++i) {
    Face face;
    // The prepared pattern is a separate object, so it outlives the font set destroyed below.
    face.pattern = FcFontRenderPrepare(nullptr, pattern, set->fonts[i]);
    if (!face.pattern) continue;
    FcPatternGetCharSet(face.pattern, FC_CHARSET, 0, &face.charset);
    fonts_.push_back(face);
  }
  if (set) FcFontSetDestroy(set);
  FcPatternDestroy(pattern);
  if (fonts_.empty()) return;
  Face& main = fonts_[0];
  main.font = XftFontOpenPattern(display_, main.pattern);
  if (!main.font) return;
  // A successful open hands the pattern to Xft, so the charset borrowed from it is replaced by the
  // font's own.
  main.charset = main.font->charset;
  ascent_ = main.font->ascent;
  descent_ = main.font->descent;
}

X11Text::~X11Text() {
  for (Face& face : fonts_) {
    if (face.font) {
      XftFontClose(display_, face.font);  // owns its pattern
    } else if (face.pattern) {
      FcPatternDestroy(face.pattern);
    }
  }
}

// Faces are tried in list order, so the main face wins whenever it has the character. The last
// line needs a non-empty list, which runs ensures by checking ok() first.
XftFont* X11Text::font_for(uint32_t code) {
  for (Face& face : fonts_) {
    if (!face.charset || !FcCharSetHasChar(face.charset, code)) continue;
    if (!face.font) {
      face.font = XftFontOpenPattern(display_, face.pattern);
      if (!face.font) {
        FcPatternDestroy(face.pattern);
        // Clearing both pointers retires the face: later lookups skip it, and the destructor does
        // not free the pattern twice.
        face.pattern = nullptr;
        face.charset = nullptr;
        continue;
      }
      face.charset = face.font->charset;
    }
    return face.font;
  }
  return fonts_[0].font;  // draws the missing-glyph box
}

// The loop goes one step past the end to flush the last stretch. With fonts F, F, G it reports two
// characters at i = 2 and one at i = 3. The text pointer is valid only during the call to out.
template <typename Out>
void X11Text::runs(std::string_view utf8, Out out) {
  if (!ok()) return;
  const std::vector<uint32_t> codes = decode_utf8(utf8);
  size_t start = 0;
  XftFont* current = nullptr;
  for (size_t i = 0; i <= codes.size(); ++i) {
    XftFont* font = i < codes.size() ? font_for(codes[i]) : nullptr;
    if (i == codes.size() || font != current) {
      if (current && i > start) {
        out(current, reinterpret_cast<const FcChar32*>(codes.data() + start), static_cast<int>(i - start));
      }
      current = font;
      start = i;
    }
  }
}

int X11Text::width(std::string_view utf8) {
  int total = 0;
  runs(utf8, [&](XftFont* font, const FcChar32* text, int length) {
    XGlyphInfo extents;
    XftTextExtents32(display_, font, text, length, &extents);
    // xOff is the pen advance, not the inked width, so side bearings and trailing spaces count.
    total += extents.xOff;
  });
  return total;
}

void X11Text::draw(XftDraw* draw, const XftColor& colour, int x, int y, std::string_view utf8) {
  runs(utf8, [&](XftFont* font, const FcChar32* text, int length) {
    XftDrawString32(draw, &colour, font, x, y, text, length);
    XGlyphInfo extents;
    XftTextExtents32(display_, font, text, length, &extents);
    x += extents.xOff;
  });
}

// Multiplying by 257 stretches 8 bits over 16 exactly: 0xFF becomes 0xFFFF and 0x80 becomes
// 0x8080.
XftColor x11_text_colour(Display* display, int screen, uint32_t rgb) {
  XRenderColor value;
  value.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
  value.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
  value.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
  value.alpha = 0xFFFF;
  XftColor colour{};
  XftColorAllocValue(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &value, &colour);
  return colour;
}

// Takes the same display and screen as the allocation, because the colour is returned to that
// screen's default colormap.
void free_x11_text_colour(Display* display, int screen, XftColor& colour) {
  XftColorFree(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &colour);
}

}  // namespace tidemere
