/*
 * Shows a message with one OK button in a window of its own and blocks the caller until it is
 * dismissed. The text goes to standard error first, then a separate X connection is opened, and
 * without one the call ends there. The text is split into lines, measured with the chosen font and
 * laid out once; the fixed-size window is then repainted from that layout whenever it is exposed.
 * Each X resource made on the way is released before the connection closes.
 */
#include "platform/message_box.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/linux/key_map.h"
#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_text.h"
#include "platform/virtual_keys.h"

namespace tidemere {
namespace {

constexpr int margin = 16;
constexpr int button_width = 80;
constexpr int button_height = 26;

// Starts with one empty line, so empty text still yields a line and "a\n" yields "a" and "".
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  return lines;
}

// The core font draws bytes, not UTF-8: where no Xft font exists, each
// non-ASCII character shows as one '?' so the layout stays readable
// (standard error has the exact text).
std::string ascii_only(const std::string& line) {
  std::string out;
  for (unsigned char c : line) {
    if (c < 0x80) {
      // Bytes of the form 10xxxxxx continue a character and are skipped, so the two bytes C3 A9
      // give a single '?'.
      out.push_back(static_cast<char>(c));
    } else if ((c & 0xC0) != 0x80) {
      out.push_back('?');
    }
  }
  return out;
}

struct BoxLayout {
  int width = 0;
  int height = 0;
  int line_height = 0;
  int ascent = 0;
  int button_x = 0;
  int button_y = 0;
};

// The box's text: Xft where it has a font, else the core font "fixed".
struct BoxFont {
  // Neither pointer is owned here: message_box keeps the X11Text alive and frees the core font.
  // With both null, the methods fall back to fixed estimates, such as 7 pixels per byte.
  X11Text* text = nullptr;
  XFontStruct* core = nullptr;

  int ascent() const { return text ? text->ascent() : core ? core->ascent : 11; }
  int line_height() const { return text ? text->line_height() + 2 : core ? core->ascent + core->descent + 2 : 15; }
  int width(const std::string& line) const {
    if (text) return text->width(line);
    return core ? XTextWidth(core, line.c_str(), static_cast<int>(line.size())) : static_cast<int>(line.size()) * 7;
  }
};

BoxLayout lay_out(const BoxFont& font, const std::vector<std::string>& lines) {
  BoxLayout layout;
  layout.ascent = font.ascent();
  layout.line_height = font.line_height();
  int text_width = 0;
  for (const std::string& line : lines) text_width = std::max(text_width, font.width(line));
  layout.width = std::max(text_width, button_width) + 2 * margin;
  layout.width = std::max(layout.width, 240);
  int text_height = layout.line_height * static_cast<int>(lines.size());
  layout.button_x = (layout.width - button_width) / 2;
  layout.button_y = margin + text_height + margin;
  layout.height = layout.button_y + button_height + margin;
  return layout;
}

// Repaints everything from the layout, through Xft when the font has it and otherwise with the
// core font set in the GC.
void draw(Display* display, Window window, GC gc, const BoxLayout& layout, const std::vector<std::string>& lines,
          const BoxFont& font, XftDraw* xft, const XftColor& ink) {
  XClearWindow(display, window);
  auto text = [&](const std::string& s, int x, int y) {
    if (font.text) {
      font.text->draw(xft, ink, x, y, s);
    } else {
      XDrawString(display, window, gc, x, y, s.c_str(), static_cast<int>(s.size()));
    }
  };
  // Both text calls take y as the baseline, hence the ascent is added to the top margin.
  int y = margin + layout.ascent;
  for (const std::string& line : lines) {
    text(line, margin, y);
    y += layout.line_height;
  }
  XDrawRectangle(display, window, gc, layout.button_x, layout.button_y, button_width, button_height);
  const std::string ok = "OK";
  // Centres the label; with an ascent of 11 its baseline is (26 + 11) / 2 - 1 = 17 below the
  // button's top.
  text(ok, layout.button_x + (button_width - font.width(ok)) / 2,
       layout.button_y + (button_height + layout.ascent) / 2 - 1);
  XFlush(display);
}

// Index 0 asks for the unshifted keysym, so held modifiers make no difference. Keypad Enter counts
// too, as it maps to vk_return.
bool dismisses(XKeyEvent& key) {
  uint32_t code = virtual_key_from_keysym(XLookupKeysym(&key, 0));
  return code == vk_return || code == vk_escape || code == vk_space;
}

}  // namespace

void message_box(const std::string& caption, const std::string& text) {
  // The exact text always reaches standard error: the window cannot show
  // every script with the core fonts, and there may be no window at all.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  Display* display = open_x_display();
  if (!display) return;

  int screen = DefaultScreen(display);
  std::vector<std::string> lines = split_lines(text);
  // Its fonts belong to the connection, so it goes before the connection does.
  auto xft_font = std::make_unique<X11Text>(display, screen, 14.0);
  BoxFont font;
  if (xft_font->ok()) {
    font.text = xft_font.get();
  } else {
    // Replaced before the layout is computed, so the widths measured are those of the text drawn.
    for (std::string& line : lines) line = ascii_only(line);
    font.core = XLoadQueryFont(display, "fixed");
  }
  BoxLayout layout = lay_out(font, lines);

  Window root = RootWindow(display, screen);
  int x = (DisplayWidth(display, screen) - layout.width) / 2;
  int y = (DisplayHeight(display, screen) - layout.height) / 2;
  Window window = XCreateSimpleWindow(display, root, x, y, static_cast<unsigned>(layout.width),
                                      static_cast<unsigned>(layout.height), 1, BlackPixel(display, screen),
                                      WhitePixel(display, screen));
  XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);
  XTextProperty name{};
  char* caption_text = const_cast<char*>(caption.c_str());
  // A positive result only counts characters that could not be converted, and the property is
  // still filled in; negative values are errors.
  if (Xutf8TextListToTextProperty(display, &caption_text, 1, XStdICCTextStyle, &name) >= Success) {
    XSetWMName(display, window, &name);
    XFree(name.value);
  }
  XChangeProperty(display, window, x_atom(display, "_NET_WM_NAME"), x_atom(display, "UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(caption.data()),
                  static_cast<int>(caption.size()));
  Atom dialog = x_atom(display, "_NET_WM_WINDOW_TYPE_DIALOG");
  // For format 32 Xlib reads an array of longs, which is what an Atom is in memory.
  XChangeProperty(display, window, x_atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dialog), 1);
  XSizeHints* hints = XAllocSizeHints();
  // Equal minimum and maximum sizes ask the window manager not to resize the box, so the layout is
  // never recomputed.
  hints->flags = PMinSize | PMaxSize | PPosition;
  hints->x = x;
  hints->y = y;
  hints->min_width = hints->max_width = layout.width;
  hints->min_height = hints->max_height = layout.height;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
  // With this protocol set, the window manager's close button arrives as a ClientMessage instead
  // of cutting the connection.
  Atom delete_window = x_atom(display, "WM_DELETE_WINDOW");
  XSetWMProtocols(display, window, &delete_window, 1);

  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, BlackPixel(display, screen));
  if (font.core) XSetFont(display, gc, font.core->fid);
  XftDraw* xft = font.text ? XftDrawCreate(display, window, DefaultVisual(display, screen),
                                           DefaultColormap(display, screen))
                           : nullptr;
  XftColor ink = x11_text_colour(display, screen, 0x000000);
  // Mapped after the event mask is set, so the first Expose is delivered and triggers the first
  // drawing.
  XMapRaised(display, window);

  bool done = false;
  while (!done) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case Expose:
        // A count above 0 means more Expose events follow; painting on the last one avoids
        // repeated full redraws.
        if (event.xexpose.count == 0) draw(display, window, gc, layout, lines, font, xft, ink);
        break;
      case KeyPress:
        done = dismisses(event.xkey);
        break;
      case ButtonPress: {
        const XButtonEvent& b = event.xbutton;
        // Only the left button counts, and the right and bottom edges are exclusive: a button at x
        // = 80 accepts 80 to 159.
        done = b.button == 1 && b.x >= layout.button_x && b.x < layout.button_x + button_width &&
               b.y >= layout.button_y && b.y < layout.button_y + button_height;
        break;
      }
      case ClientMessage:
        done = static_cast<Atom>(event.xclient.data.l[0]) == delete_window;
        break;
      case DestroyNotify:
        done = true;
        // The window no longer exists, and destroying it again below would raise a BadWindow
        // error.
        window = 0;
        break;
      default:
        break;
    }
  }
  if (xft) XftDrawDestroy(xft);
  free_x11_text_colour(display, screen, ink);
  XFreeGC(display, gc);
  if (font.core) XFreeFont(display, font.core);
  // Left to the end of the scope, this would run after XCloseDisplay and use a closed connection.
  xft_font.reset();
  if (window) XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace tidemere
