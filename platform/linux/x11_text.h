// UTF-8 text on X11 windows through Xft. The core fonts draw bytes; these
// draw every character the system has a font for, taking each character
// missing from the main face from the closest font that has it.
#pragma once

#include <X11/Xft/Xft.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tidemere {

// The code points of UTF-8 text; a malformed sequence reads as U+FFFD.
std::vector<uint32_t> decode_utf8(std::string_view text);

class X11Text {
 public:
  // A sans-serif face of the given pixel size; bold for headings and buttons.
  X11Text(Display* display, int screen, double pixel_size, bool bold = false);
  ~X11Text();
  X11Text(const X11Text&) = delete;
  X11Text& operator=(const X11Text&) = delete;

  // False when Xft found no font at all; nothing can be drawn then.
  bool ok() const { return !fonts_.empty() && fonts_[0].font; }
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int line_height() const { return ascent_ + descent_; }

  int width(std::string_view utf8);
  // Draws with the baseline at y.
  void draw(XftDraw* draw, const XftColor& colour, int x, int y, std::string_view utf8);

 private:
  struct Face {
    FcPattern* pattern = nullptr;  // owned, opened on first use
    XftFont* font = nullptr;
    FcCharSet* charset = nullptr;  // borrowed from pattern
  };
  XftFont* font_for(uint32_t code);
  // Calls out(font, run) for each stretch of text one font draws.
  template <typename Out>
  void runs(std::string_view utf8, Out out);

  Display* display_;
  std::vector<Face> fonts_;  // main face first, then the fallbacks in order
  int ascent_ = 0;
  int descent_ = 0;
};

// A colour by its 0xRRGGBB value, for drawing on the default visual.
XftColor x11_text_colour(Display* display, int screen, uint32_t rgb);
void free_x11_text_colour(Display* display, int screen, XftColor& colour);

}  // namespace tidemere
