/*
 * Shows a dialog with a list of titles, the scrolling text of the selected one and a Close button,
 * all drawn with Xlib and Xft. show_notices_window opens a display connection for it and blocks in
 * run until the dialog is closed. run turns events into changes of selection, scroll position,
 * focus or size, then repaints the whole window from those fields. lay_out computes the rectangles
 * that both painting and hit testing use, and it has to come before select, which wraps the text
 * to the width set there.
 */
#include "platform/notices_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_text.h"

namespace tidemere {
namespace {

constexpr int margin = 12;
constexpr int gap = 10;
constexpr int scroll_bar_width = 14;
constexpr int text_padding = 8;
constexpr int wheel_lines = 3;
constexpr int visible_rows_max = 6;

constexpr uint32_t window_rgb = 0xF0F0F0;
constexpr uint32_t field_rgb = 0xFFFFFF;
constexpr uint32_t border_rgb = 0x8A8A8A;
constexpr uint32_t ink_rgb = 0x1A1A1A;
constexpr uint32_t accent_rgb = 0x0067C0;
constexpr uint32_t selected_ink_rgb = 0xFFFFFF;
constexpr uint32_t button_rgb = 0xE1E1E1;
constexpr uint32_t thumb_rgb = 0xA8A8A8;

// key() steps through these by number, modulo 3, so their order is the Tab order.
enum class Focus { List, Text, Button };

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  // The right and bottom edges are exclusive, so rectangles that touch do not share a pixel.
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Tabs become spaces to the next multiple of eight characters.
std::string expand_tabs(const std::string& line) {
  std::string out;
  // Counts characters, not bytes: UTF-8 continuation bytes do not advance it. In "ab\tc" the tab
  // starts at column 2 and becomes 6 spaces, which puts c in column 8.
  size_t column = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      do {
        out.push_back(' ');
      } while (++column % 8 != 0);
    } else {
      out.push_back(c);
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
    }
  }
  return out;
}

// Breaks the text into lines no wider than width: at spaces where it can,
// inside a word too long for a line of its own.
std::vector<std::string> wrap(X11Text& font, const std::string& text, int width) {
  std::vector<std::string> lines;
  size_t pos = 0;
  // pos may equal the size: empty text gives one empty line, and text ending in a newline gets an
  // empty last line.
  while (pos <= text.size()) {
    size_t feed = text.find('\n', pos);
    if (feed == std::string::npos) feed = text.size();
    std::string line = expand_tabs(text.substr(pos, feed - pos));
    pos = feed + 1;
    while (font.width(line) > width) {
      // The longest prefix that fits, preferably ending before a space.
      size_t fit = 0;
      size_t last_space = std::string::npos;
      // Tries longer and longer prefixes until one is too wide. Positions before a continuation
      // byte are skipped, as the prefix would end inside a UTF-8 character.
      for (size_t i = 1; i <= line.size(); ++i) {
        if (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        if (font.width(std::string_view(line).substr(0, i)) > width) break;
        fit = i;
        if (i < line.size() && line[i] == ' ') last_space = i;
      }
      if (fit == 0) fit = 1;
      // With room for 8 characters, "the quick brown" fits as far as "the quic", but the last
      // space seen is at 3, so this line is "the" and the next one starts at "quick".
      const size_t cut = last_space != std::string::npos && last_space > 0 ? last_space : fit;
      lines.push_back(line.substr(0, cut));
      size_t rest = cut;
      while (rest < line.size() && line[rest] == ' ') ++rest;
      line = line.substr(rest);
    }
    lines.push_back(line);
    if (feed == text.size()) break;
  }
  return lines;
}

class NoticesWindow {
 public:
  // content is kept by reference and must outlive the dialog. The fonts are built from screen_, so
  // it has to stay declared before them.
  NoticesWindow(Display* display, const NativeWindow& owner, const NoticesWindowContent& content)
      : display_(display),
        screen_(DefaultScreen(display)),
        content_(content),
        text_font_(display, screen_, 14.0),
        button_font_(display, screen_, 14.0, true) {
    create(owner);
  }
  ~NoticesWindow() {
    for (XftColor* c : {&window_, &field_, &border_, &ink_, &accent_, &selected_ink_, &button_, &thumb_}) {
      free_x11_text_colour(display_, screen_, *c);
    }
    if (draw_) XftDrawDestroy(draw_);
    if (pixmap_) XFreePixmap(display_, pixmap_);
    if (gc_) XFreeGC(display_, gc_);
    // The id is 0 when create gave up early or when run has seen the window destroyed.
    if (window_id_) XDestroyWindow(display_, window_id_);
    XFlush(display_);
  }

  // create makes no window without a text font; run may be called only when this is true.
  bool ready() const { return window_id_ != 0 && text_font_.ok(); }
  void run();

 private:
  void create(const NativeWindow& owner);
  void lay_out();
  void select(int index);
  void scroll_to(int first_line);
  // At least 1 even if the area is too low for a line, so that Page Up and Page Down still move.
  int page_lines() const { return std::max(1, (text_.h - 2 * text_padding) / line_height()); }
  int line_height() const { return text_font_.line_height() + 2; }
  int row_height() const { return text_font_.line_height() + 8; }
  // The first line of the last full page, or 0 when everything fits: 100 lines at 20 to a page
  // give 80.
  int max_scroll() const { return std::max(0, static_cast<int>(lines_.size()) - page_lines()); }
  Rect thumb() const;
  void key(XKeyEvent& event);
  void press(const XButtonEvent& event);
  void paint();
  void fill(const Rect& r, const XftColor& colour) { XftDrawRect(draw_, &colour, r.x, r.y, r.w, r.h); }
  void frame(const Rect& r, const XftColor& colour, int thickness);

  Display* display_;
  int screen_;
  const NoticesWindowContent& content_;
  X11Text text_font_;
  X11Text button_font_;
  Window window_id_ = 0;
  Atom delete_window_ = 0;
  GC gc_ = nullptr;
  Pixmap pixmap_ = 0;
  XftDraw* draw_ = nullptr;
  XftColor window_{}, field_{}, border_{}, ink_{}, accent_{}, selected_ink_{}, button_{}, thumb_{};

  int width_ = 640;
  int height_ = 480;
  Rect list_, text_, bar_, close_;
  // Starts at -1 so that the first select(0) is not taken for a repeat and does load the text.
  int selected_ = -1;
  int list_first_ = 0;  // first title row shown
  // Kept unwrapped, so a change of width can wrap it again.
  std::string text_raw_;
  std::vector<std::string> lines_;
  int wrapped_width_ = -1;
  int first_line_ = 0;
  Focus focus_ = Focus::List;
  bool close_pressed_ = false;
  int drag_offset_ = -1;  // pointer offset into the thumb while it is dragged
  bool done_ = false;
};

void NoticesWindow::create(const NativeWindow& owner) {
  if (!text_font_.ok()) return;
  for (auto [colour, rgb] : {std::pair{&window_, window_rgb}, {&field_, field_rgb}, {&border_, border_rgb},
                             {&ink_, ink_rgb}, {&accent_, accent_rgb}, {&selected_ink_, selected_ink_rgb},
                             {&button_, button_rgb}, {&thumb_, thumb_rgb}}) {
    *colour = x11_text_colour(display_, screen_, rgb);
  }
  Window root = RootWindow(display_, screen_);
  // The centre of the screen, used when there is no owner or its position cannot be read.
  int x = (DisplayWidth(display_, screen_) - width_) / 2;
  int y = (DisplayHeight(display_, screen_) - height_) / 2;
  const Window owner_id = owner.window;
  if (owner_id) {
    // Centred over the owner, the way a dialog opens over its window.
    XErrorTrap trap(display_);
    XWindowAttributes attributes;
    Window child;
    int ox = 0, oy = 0;
    if (XGetWindowAttributes(display_, owner_id, &attributes) &&
        XTranslateCoordinates(display_, owner_id, root, 0, 0, &ox, &oy, &child) && !trap.failed()) {
      x = ox + (attributes.width - width_) / 2;
      y = oy + (attributes.height - height_) / 2;
    }
  }
  XSetWindowAttributes attributes{};
  attributes.background_pixel = window_.pixel;
  // Button1MotionMask delivers motion only while the left button is held, which is what dragging
  // the thumb needs. StructureNotifyMask brings the map, resize and destroy events that run
  // handles.
  attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
                          StructureNotifyMask | FocusChangeMask;
  window_id_ = XCreateWindow(display_, root, x, y, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);

  XTextProperty name{};
  char* caption = const_cast<char*>(content_.caption.c_str());
  // A positive result is the number of characters that could not be converted, and the property is
  // still set; negative values are errors. _NET_WM_NAME below carries the caption in UTF-8.
  if (Xutf8TextListToTextProperty(display_, &caption, 1, XStdICCTextStyle, &name) >= Success) {
    XSetWMName(display_, window_id_, &name);
    XFree(name.value);
  }
  XChangeProperty(display_, window_id_, x_atom(display_, "_NET_WM_NAME"), x_atom(display_, "UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(content_.caption.data()),
                  static_cast<int>(content_.caption.size()));
  XClassHint hint;
  hint.res_name = const_cast<char*>("tidemere");
  hint.res_class = const_cast<char*>("Tidemere");
  XSetClassHint(display_, window_id_, &hint);
  Atom dialog = x_atom(display_, "_NET_WM_WINDOW_TYPE_DIALOG");
  XChangeProperty(display_, window_id_, x_atom(display_, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dialog), 1);
  // A dialog: moved, resized and closed, never minimized or maximized
  // (the Motif hints are what window managers read for that).
  struct {
    // For format 32 Xlib reads an array of C longs, even where a long has 64 bits, so the fields
    // are longs and the count passed below is 5.
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } motif{1 | 2, 2 | 4 | 32, 2 | 4 | 8 | 16, 0, 0};
  const Atom motif_atom = x_atom(display_, "_MOTIF_WM_HINTS");
  XChangeProperty(display_, window_id_, motif_atom, motif_atom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&motif), 5);
  if (owner_id) {
    XSetTransientForHint(display_, window_id_, owner_id);
    // Written before the window is mapped, which is when a window manager reads the initial state.
    Atom modal = x_atom(display_, "_NET_WM_STATE_MODAL");
    XChangeProperty(display_, window_id_, x_atom(display_, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&modal), 1);
  }
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PPosition | PSize;
  hints->x = x;
  hints->y = y;
  hints->width = width_;
  hints->height = height_;
  hints->min_width = 420;
  hints->min_height = 320;
  XSetWMNormalHints(display_, window_id_, hints);
  XFree(hints);
  // With this protocol set, closing arrives as a ClientMessage in run; without it a window manager
  // may cut the connection instead.
  delete_window_ = x_atom(display_, "WM_DELETE_WINDOW");
  XSetWMProtocols(display_, window_id_, &delete_window_, 1);
  gc_ = XCreateGC(display_, window_id_, 0, nullptr);
  // lay_out sets the wrap width that select needs, and select loads the first text before the
  // window appears.
  lay_out();
  select(0);
  XMapRaised(display_, window_id_);
}

void NoticesWindow::lay_out() {
  // Painted off screen first, so a repaint never flickers.
  if (draw_) XftDrawDestroy(draw_);
  // Freed after the Xft drawing that refers to it.
  if (pixmap_) XFreePixmap(display_, pixmap_);
  // Has the default depth, as the window does by way of the root, because XCopyArea needs equal
  // depths.
  pixmap_ = XCreatePixmap(display_, window_id_, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                          static_cast<unsigned>(DefaultDepth(display_, screen_)));
  draw_ = XftDrawCreate(display_, pixmap_, DefaultVisual(display_, screen_), DefaultColormap(display_, screen_));
  const int rows = std::clamp(static_cast<int>(content_.titles.size()), 1, visible_rows_max);
  // The 4 is a 2-pixel border above and below the rows; press and paint count with the same 2. The
  // list hangs from the top, Close sits at the bottom, and the text gets the height between.
  list_ = {margin, margin, width_ - 2 * margin, rows * row_height() + 4};
  const int button_w = std::max(100, button_font_.width(content_.close_label) + 32);
  const int button_h = row_height() + 8;
  close_ = {width_ - margin - button_w, height_ - margin - button_h, button_w, button_h};
  text_ = {margin, list_.y + list_.h + gap, width_ - 2 * margin, close_.y - gap - (list_.y + list_.h + gap)};
  bar_ = {text_.x + text_.w - scroll_bar_width - 1, text_.y + 1, scroll_bar_width, text_.h - 2};
  // At a width of 640, text_.w is 616, which leaves 616 - 14 - 16 - 2 = 584. Wrapping measures
  // many prefixes, so it is repeated only when this width changes.
  const int wrap_width = text_.w - scroll_bar_width - 2 * text_padding - 2;
  if (wrap_width != wrapped_width_) {
    wrapped_width_ = wrap_width;
    lines_ = wrap(text_font_, text_raw_, wrap_width);
  }
  // A new page size or line count can put the old position out of range.
  scroll_to(first_line_);
}

void NoticesWindow::select(int index) {
  const int count = static_cast<int>(content_.titles.size());
  if (count == 0) return;
  // Arrow keys and the wheel pass an index one beyond either end; the clamp makes that a repeat of
  // the current title, which returns with its scroll position kept.
  index = std::clamp(index, 0, count - 1);
  if (index == selected_) return;
  selected_ = index;
  const int rows = std::min(count, visible_rows_max);
  if (selected_ < list_first_) list_first_ = selected_;
  // Moves the list just far enough: with 6 rows shown from 0, selecting 8 makes list_first_ 3, and
  // rows 3 to 8 show.
  if (selected_ >= list_first_ + rows) list_first_ = selected_ - rows + 1;
  text_raw_ = content_.text_of ? content_.text_of(selected_) : std::string();
  lines_ = wrap(text_font_, text_raw_, wrapped_width_);
  first_line_ = 0;
}

void NoticesWindow::scroll_to(int first_line) { first_line_ = std::clamp(first_line, 0, max_scroll()); }

Rect NoticesWindow::thumb() const {
  const int total = std::max(1, static_cast<int>(lines_.size()));
  const int track = bar_.h;
  const int h = std::clamp(track * page_lines() / total, 24, track);
  const int range = max_scroll();
  const int y = bar_.y + (range > 0 ? (track - h) * first_line_ / range : 0);
  return {bar_.x + 2, y, bar_.w - 4, h};
}

void NoticesWindow::key(XKeyEvent& event) {
  // Index 0 is the unshifted keysym, so Shift+Tab can arrive as XK_Tab with Shift in the state.
  const KeySym sym = XLookupKeysym(&event, 0);
  const bool shift = event.state & ShiftMask;
  switch (sym) {
    case XK_Escape:
    case XK_Return:
    case XK_KP_Enter:
      done_ = true;
      return;
    case XK_space:
      if (focus_ == Focus::Button) done_ = true;
      return;
    case XK_Tab:
    case XK_ISO_Left_Tab: {
      // Two steps forward modulo 3 are one step back: from List (0) to Button (2).
      const int step = (shift || sym == XK_ISO_Left_Tab) ? 2 : 1;
      focus_ = static_cast<Focus>((static_cast<int>(focus_) + step) % 3);
      return;
    }
    case XK_Prior:
    case XK_KP_Prior:
      scroll_to(first_line_ - page_lines());
      return;
    case XK_Next:
    case XK_KP_Next:
      scroll_to(first_line_ + page_lines());
      return;
    default:
      break;
  }
  // These keys move the selection while the list has the focus; otherwise, even from the button,
  // they scroll the text.
  const bool list = focus_ == Focus::List;
  switch (sym) {
    case XK_Up:
    case XK_KP_Up:
      list ? select(selected_ - 1) : scroll_to(first_line_ - 1);
      break;
    case XK_Down:
    case XK_KP_Down:
      list ? select(selected_ + 1) : scroll_to(first_line_ + 1);
      break;
    case XK_Home:
    case XK_KP_Home:
      list ? select(0) : scroll_to(0);
      break;
    case XK_End:
    case XK_KP_End:
      list ? select(static_cast<int>(content_.titles.size()) - 1) : scroll_to(max_scroll());
      break;
    default:
      break;
  }
}

void NoticesWindow::press(const XButtonEvent& event) {
  const int x = event.x;
  const int y = event.y;
  if (event.button == Button4 || event.button == Button5) {
    const int direction = event.button == Button4 ? -1 : 1;
    // The wheel follows the pointer, not the focus.
    if (list_.contains(x, y)) {
      select(selected_ + direction);
    } else {
      scroll_to(first_line_ + direction * wheel_lines);
    }
    return;
  }
  if (event.button != Button1) return;
  if (list_.contains(x, y)) {
    focus_ = Focus::List;
    // Counted from the first row shown: with rows of 24 pixels, a click 60 below the top of the
    // list gives (60 - 2) / 24 = 2.
    const int row = (y - list_.y - 2) / row_height();
    if (row >= 0 && list_first_ + row < static_cast<int>(content_.titles.size())) select(list_first_ + row);
  } else if (bar_.contains(x, y)) {
    focus_ = Focus::Text;
    const Rect t = thumb();
    // A click beside the thumb pages towards the pointer. A click on it starts a drag and notes
    // where it was gripped, so the thumb does not jump to the pointer.
    if (y < t.y) {
      scroll_to(first_line_ - page_lines());
    } else if (y >= t.y + t.h) {
      scroll_to(first_line_ + page_lines());
    } else {
      drag_offset_ = y - t.y;
    }
  } else if (text_.contains(x, y)) {
    focus_ = Focus::Text;
  } else if (close_.contains(x, y)) {
    focus_ = Focus::Button;
    // Only noted here; the release decides whether the dialog closes.
    close_pressed_ = true;
  }
}

void NoticesWindow::frame(const Rect& r, const XftColor& colour, int thickness) {
  // The strips lie inside the rectangle, so a thicker frame does not grow outwards.
  fill({r.x, r.y, r.w, thickness}, colour);
  fill({r.x, r.y + r.h - thickness, r.w, thickness}, colour);
  fill({r.x, r.y, thickness, r.h}, colour);
  fill({r.x + r.w - thickness, r.y, thickness, r.h}, colour);
}

void NoticesWindow::paint() {
  fill({0, 0, width_, height_}, window_);

  // The list of components.
  fill(list_, field_);
  frame(list_, focus_ == Focus::List ? accent_ : border_, focus_ == Focus::List ? 2 : 1);
  const int rows = std::min(static_cast<int>(content_.titles.size()), visible_rows_max);
  for (int r = 0; r < rows; ++r) {
    // In range because select keeps the shown rows within the titles.
    const int index = list_first_ + r;
    const Rect row{list_.x + 2, list_.y + 2 + r * row_height(), list_.w - 4, row_height()};
    if (index == selected_) fill(row, accent_);
    // Text is placed by its baseline: half the spare height centres the line, and the ascent leads
    // from its top to the baseline.
    const int baseline = row.y + (row.h - text_font_.line_height()) / 2 + text_font_.ascent();
    text_font_.draw(draw_, index == selected_ ? selected_ink_ : ink_, row.x + 8, baseline,
                    content_.titles[static_cast<size_t>(index)]);
  }

  // The text, clipped to its area.
  fill(text_, field_);
  frame(text_, focus_ == Focus::Text ? accent_ : border_, focus_ == Focus::Text ? 2 : 1);
  XRectangle clip{static_cast<short>(text_.x + 2), static_cast<short>(text_.y + 2),
                  static_cast<unsigned short>(std::max(0, text_.w - 4 - scroll_bar_width)),
                  static_cast<unsigned short>(std::max(0, text_.h - 4))};
  XftDrawSetClipRectangles(draw_, 0, 0, &clip, 1);
  // One line more than a full page, so a partial line can show at the bottom, where the clip cuts
  // it off.
  const int shown = page_lines() + 1;
  for (int i = 0; i < shown && first_line_ + i < static_cast<int>(lines_.size()); ++i) {
    const int baseline = text_.y + text_padding + i * line_height() + text_font_.ascent();
    text_font_.draw(draw_, ink_, text_.x + text_padding, baseline, lines_[static_cast<size_t>(first_line_ + i)]);
  }
  // The scroll bar and the button lie outside the clip and would not be drawn with it in place.
  XftDrawSetClip(draw_, nullptr);
  if (max_scroll() > 0) fill(thumb(), thumb_);

  // Close, the default button.
  fill(close_, button_);
  frame(close_, accent_, focus_ == Focus::Button ? 2 : 1);
  const int label_w = button_font_.width(content_.close_label);
  button_font_.draw(draw_, ink_, close_.x + (close_.w - label_w) / 2,
                    close_.y + (close_.h - button_font_.line_height()) / 2 + button_font_.ascent(),
                    content_.close_label);

  XCopyArea(display_, pixmap_, window_id_, gc_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
            0, 0);
  XFlush(display_);
}

void NoticesWindow::run() {
  while (!done_) {
    XEvent event;
    XNextEvent(display_, &event);
    bool repaint = true;
    switch (event.type) {
      case Expose:
        repaint = event.xexpose.count == 0;
        break;
      case MapNotify:
        // Without a window manager nobody gives the dialog the keyboard.
        if (!x_window_manager_running(display_)) {
          XErrorTrap trap(display_);
          // Focusing a window that is not viewable is an X error, hence the trap.
          XSetInputFocus(display_, window_id_, RevertToParent, CurrentTime);
          trap.failed();
        }
        break;
      case ConfigureNotify:
        // Moves come here too; only a new size needs a new pixmap and layout.
        if (event.xconfigure.width != width_ || event.xconfigure.height != height_) {
          width_ = event.xconfigure.width;
          height_ = event.xconfigure.height;
          lay_out();
        }
        break;
      case KeyPress:
        key(event.xkey);
        break;
      case ButtonPress:
        press(event.xbutton);
        break;
      case ButtonRelease:
        if (event.xbutton.button == Button1) {
          // Both press and release must be on the button, so sliding off it cancels the click.
          if (close_pressed_ && close_.contains(event.xbutton.x, event.xbutton.y)) done_ = true;
          close_pressed_ = false;
          drag_offset_ = -1;
        }
        break;
      case MotionNotify:
        if (drag_offset_ >= 0) {
          const Rect t = thumb();
          const int travel = std::max(1, bar_.h - t.h);
          scroll_to((event.xmotion.y - drag_offset_ - bar_.y) * max_scroll() / travel);
        } else {
          repaint = false;
        }
        break;
      case ClientMessage:
        done_ = static_cast<Atom>(event.xclient.data.l[0]) == delete_window_;
        break;
      case DestroyNotify:
        done_ = true;
        // The id is no longer valid; clearing it keeps paint and the destructor from using it.
        window_id_ = 0;
        break;
      default:
        repaint = false;
        break;
    }
    if (repaint && !done_ && window_id_) paint();
  }
}

}  // namespace

void show_notices_window(const NativeWindow& owner, const NoticesWindowContent& content) {
  // On its own connection the dialog gets only its own events, so XNextEvent in run takes none
  // from the owner's queue.
  Display* display = open_x_display();
  if (!display) return;
  {
    // The inner block ends the dialog before XCloseDisplay, as its destructor still uses the
    // connection.
    NoticesWindow window(display, owner, content);
    if (window.ready()) window.run();
  }
  XCloseDisplay(display);
}

}  // namespace tidemere
