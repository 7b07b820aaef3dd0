// How each interface text is set in the language sheets: its size, its weight
// and the widest it may be where the panel or the scene bar shows it.
//
// Sheets hold text at twice the size it is normally shown (labels are drawn
// at half their pixel size), so a 28-pixel em here is a 14-unit em in the
// panel. A panel unit is 0.6 screen pixels in a 640 x 360 window, 1.16 at
// 1280 x 720 and 1.75 at 1920 x 1080, so a sheet pixel lands on 0.3 to 0.9
// screen pixels: the sheets are set for the largest size the panel shows,
// where they are drawn almost one to one, and the label shader box-filters
// them down in smaller windows. A text wider than its place is set smaller until it fits, rather
// than left for the GPU to squeeze, so that every text keeps one clean
// rendering at its shown size.
#pragma once

#include <array>
#include <cstddef>

namespace tidemere {

enum class GlyphKind {
  text,           // rendered from the interface string
  none,           // no glyph (reserved or shell-only keys)
  title_mark,     // picture: the program's mark beside the panel title
  list_chevron,   // picture: the open-list arrow of selectors
};

struct GlyphStyle {
  GlyphKind kind = GlyphKind::text;
  double pixel_size = 0;  // em size in sheet pixels
  bool bold = false;
  double max_width = 0;   // panel units (half sheet pixels)
  int min_height = 0;     // sheet pixels; shorter images get empty rows above and below
};

namespace glyph_style {
inline constexpr GlyphStyle none{GlyphKind::none, 0, false, 0};
inline constexpr GlyphStyle mark{GlyphKind::title_mark, 0, false, 0};
inline constexpr GlyphStyle chevron{GlyphKind::list_chevron, 0, false, 0};
constexpr GlyphStyle title(double max) { return {GlyphKind::text, 36, true, max}; }
constexpr GlyphStyle accent(double max) { return {GlyphKind::text, 30, true, max}; }
constexpr GlyphStyle label(double max) { return {GlyphKind::text, 28, false, max}; }
constexpr GlyphStyle status(double max) { return {GlyphKind::text, 26, false, max}; }
constexpr GlyphStyle hint(double max) { return {GlyphKind::text, 24, false, max}; }
constexpr GlyphStyle caption(double max) { return {GlyphKind::text, 21, false, max}; }
constexpr GlyphStyle small(double max) { return {GlyphKind::text, 22, false, max}; }
constexpr GlyphStyle symbol(double max) { return {GlyphKind::text, 36, false, max}; }
constexpr GlyphStyle big_symbol(double max) { return {GlyphKind::text, 42, false, max}; }
}  // namespace glyph_style

// The device-row hints are drawn with a maximum height of 15 units, which
// lets a label grow to 22.5 units tall. Padding their images to 45 rows keeps
// that limit at the usual half size, so these hints match the other hints.
constexpr GlyphStyle row_hint(double max) {
  GlyphStyle style = glyph_style::hint(max);
  style.min_height = 45;
  return style;
}

// Glyph i of every sheet; the sheets have 133 glyphs (keys 0..132).
inline constexpr size_t sheet_glyph_count = 133;

// The maximum widths are the narrowest place where the panel draws the text
// at its full size: a button's width less its padding, a column of the guide
// table, the room left of the next control.
inline constexpr std::array<GlyphStyle, sheet_glyph_count> glyph_styles = [] {
  using namespace glyph_style;
  std::array<GlyphStyle, sheet_glyph_count> s{};
  s[0] = title(480);         // panel title text
  s[1] = accent(80);         // "Aquarium", left of the full-screen button
  s[2] = label(150);         // row title; also the scene bar caption
  for (size_t k = 3; k <= 9; ++k) s[k] = label(330);  // habitat names (selector and list)
  s[10] = hint(350);
  s[11] = label(155);
  for (size_t k = 12; k <= 14; ++k) s[k] = label(101);  // population buttons
  s[15] = label(155);
  s[16] = label(54);         // lighting buttons, each its own width
  s[17] = label(121);
  s[18] = label(55);
  s[19] = label(56);
  s[20] = accent(190);       // "Interaction", left of the recognition switch caption
  s[21] = label(188);        // device row titles
  s[22] = label(188);
  s[23] = row_hint(460);     // device row hints
  s[24] = row_hint(460);
  s[25] = label(81);         // "Cancel"
  s[26] = label(126);        // "Save and return"
  s[27] = row_hint(460);
  s[28] = mark;
  s[29] = chevron;
  s[30] = hint(400);
  s[31] = label(185);        // full-screen button
  s[32] = label(185);
  s[33] = hint(252);
  s[34] = row_hint(460);
  s[35] = row_hint(460);
  for (size_t k = 36; k <= 42; ++k) s[k] = status(252);  // status line events
  for (size_t k = 43; k <= 46; ++k) s[k] = row_hint(404);  // device states and access notice
  s[47] = label(188);
  s[48] = label(188);
  s[49] = row_hint(460);
  s[50] = row_hint(460);
  s[51] = row_hint(460);
  s[52] = hint(300);
  s[53] = caption(87);       // scene bar population caption
  for (size_t k = 54; k <= 56; ++k) s[k] = hint(87);  // scene bar population value
  s[57] = hint(88);          // scene bar two-line buttons
  s[58] = caption(88);
  s[59] = caption(88);
  s[60] = caption(88);
  s[61] = caption(88);
  for (size_t k = 62; k <= 65; ++k) s[k] = big_symbol(25);  // scene bar arrows, minus, plus
  for (size_t k = 66; k <= 72; ++k) s[k] = label(162);      // language selector and list
  s[73] = small(200);        // "Gesture confidence"
  for (size_t k = 74; k <= 84; ++k) s[k] = small(50);       // digits and "%", set one by one
  s[85] = status(252);
  s[86] = status(252);
  s[87] = title(475);        // guide title
  s[88] = status(496);
  for (size_t k : {89, 90, 91, 92, 97, 98, 105}) s[k] = hint(232);  // guide table, left
  for (size_t k = 99; k <= 104; ++k) s[k] = hint(248);              // guide table, right
  s[93] = hint(516);
  s[94] = status(230);
  s[95] = label(161);        // "View aquarium"
  s[96] = {GlyphKind::text, 36, true, 20};  // check mark, bold to read on its small box
  s[106] = status(252);
  s[107] = status(114);      // 30-unit mode button; also guide heading and status line
  s[108] = status(109);
  s[109] = row_hint(232);    // motion table, left (also a device hint)
  s[110] = hint(248);
  s[111] = hint(232);
  s[112] = hint(248);
  s[113] = row_hint(460);
  for (size_t k = 114; k <= 121; ++k) s[k] = symbol(24);   // direction arrows
  for (size_t k = 122; k <= 124; ++k) s[k] = status(212);  // screen-saver button
  s[125] = none;
  s[126] = status(400);      // footer link
  for (size_t k = 127; k <= 132; ++k) s[k] = none;
  return s;
}();

}  // namespace tidemere
