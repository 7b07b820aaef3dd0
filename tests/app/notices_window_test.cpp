#include "platform/notices_window.h"

// GoogleTest before Xlib, whose None and Bool macros clash with it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "app/notices.h"
#include "app/png_writer.h"
#include "tests/platform/xvfb_server.h"

namespace tidemere {
namespace {

// Up to ten seconds for the dialog to answer; it normally takes milliseconds.
constexpr int poll_tries = 200;
constexpr useconds_t poll_step = 50'000;

std::string text_property(Display* display, Window window, const char* name, Atom* type = nullptr) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, AnyPropertyType, &actual,
                         &format, &count, &after, &data) == Success &&
      data) {
    out.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (type) *type = actual;
  return out;
}

Window find_window(Display* display, const std::string& caption) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) {
      if (text_property(display, children[i], "_NET_WM_NAME") == caption) found = children[i];
    }
    if (children) XFree(children);
  }
  return found;
}

struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y * width + x)]; }
  // The pixels of a band of rows, to compare before and after an action.
  std::vector<uint32_t> band(int y0, int y1) const {
    return {rgb.begin() + static_cast<long>(y0 * width), rgb.begin() + static_cast<long>(y1 * width)};
  }
};

Shot shoot(Display* display, Window window) {
  XWindowAttributes a;
  XGetWindowAttributes(display, window, &a);
  Shot shot{a.width, a.height, {}};
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
  if (!image) return {};
  shot.rgb.resize(static_cast<size_t>(a.width * a.height));
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) shot.rgb[static_cast<size_t>(y * a.width + x)] = XGetPixel(image, x, y) & 0xFFFFFF;
  }
  XDestroyImage(image);
  return shot;
}

void save(const Shot& shot, const char* name) {
  std::vector<uint8_t> rgba;
  for (uint32_t p : shot.rgb) rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255});
  write_png(std::string(TIDEMERE_BINARY_DIR) + "/" + name, shot.width, shot.height, rgba.data());
}

int count_colour(const Shot& shot, uint32_t rgb, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < shot.width; ++x) n += shot.at(x, y) == rgb;
  }
  return n;
}

int count_dark(const Shot& shot, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const uint32_t p = shot.at(x, y);
      n += ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
    }
  }
  return n;
}

void send_key(Display* display, Window window, KeySym sym) {
  XEvent event{};
  event.xkey.type = KeyPress;
  event.xkey.display = display;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.keycode = XKeysymToKeycode(display, sym);
  event.xkey.same_screen = True;
  XSendEvent(display, window, True, KeyPressMask, &event);
  XFlush(display);
}

void send_wheel(Display* display, Window window, unsigned int button, int x, int y) {
  XEvent event{};
  event.xbutton.type = ButtonPress;
  event.xbutton.display = display;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.button = button;
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.same_screen = True;
  XSendEvent(display, window, True, ButtonPressMask, &event);
  XFlush(display);
}

// Waits until the band of rows satisfies the condition; the last shot.
template <typename Condition>
Shot wait_for(Display* display, Window window, Condition condition) {
  Shot shot;
  for (int i = 0; i < poll_tries; ++i) {
    shot = shoot(display, window);
    if (!shot.rgb.empty() && condition(shot)) break;
    usleep(poll_step);
  }
  return shot;
}

TEST(NoticesWindow, ListTextScrollAndClose) {
  // The window runs on its own thread while this one plays the user.
  XInitThreads();
  testing::XvfbServer server("1280x800x24");
  ASSERT_TRUE(server.running());
  // Japanese: the caption and the button come from the display language.
  const NoticesWindowContent content = notices_content(2, std::filesystem::path(TIDEMERE_BIN_DIR) / "licenses");
  ASSERT_EQ(content.caption, "オープンソース表記");
  ASSERT_EQ(content.close_label, "閉じる");
  ASSERT_GE(content.titles.size(), 2u);

  std::atomic<bool> closed = false;
  std::thread dialog([&] {
    show_notices_window(NativeWindow{}, content);
    closed = true;
  });
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Window window = 0;
  for (int i = 0; i < poll_tries && !window; ++i) {
    window = find_window(display, content.caption);
    if (!window) usleep(poll_step);
  }
  ASSERT_NE(window, 0u);

  // The legacy name is compound text, which legacy tools decode; not the
  // UTF-8 bytes themselves.
  Atom type = 0;
  const std::string legacy = text_property(display, window, "WM_NAME", &type);
  EXPECT_EQ(type, XInternAtom(display, "COMPOUND_TEXT", False));
  EXPECT_NE(legacy, content.caption);

  // The first entry is selected (the accent band) and its text shown.
  constexpr uint32_t accent = 0x0067C0;
  // Bands well inside the list (top) and the text area (middle).
  const auto dark_text = [](const Shot& s) { return count_dark(s, 150, s.height - 60) > 500; };
  const Shot first = wait_for(display, window, dark_text);
  save(first, "notices_window.png");
  const int list_bottom = 110;
  const int text_top = 150;
  const int text_bottom = first.height - 60;
  EXPECT_GT(count_colour(first, accent, 0, list_bottom), 2000);
  EXPECT_GT(count_dark(first, text_top, text_bottom), 500);

  // The wheel over the text scrolls it; back up shows the same text again.
  const auto text_band = [&](const Shot& s) { return s.band(text_top, text_bottom); };
  send_wheel(display, window, Button5, first.width / 2, (text_top + text_bottom) / 2);
  const Shot scrolled = wait_for(display, window, [&](const Shot& s) { return text_band(s) != text_band(first); });
  EXPECT_NE(text_band(scrolled), text_band(first));
  EXPECT_EQ(scrolled.band(0, list_bottom), first.band(0, list_bottom));
  send_wheel(display, window, Button4, first.width / 2, (text_top + text_bottom) / 2);
  const Shot back = wait_for(display, window, [&](const Shot& s) { return text_band(s) == text_band(first); });
  EXPECT_EQ(text_band(back), text_band(first));

  // Down in the list chooses the next entry: the selection moves and the
  // whole text is replaced from its top; Up returns to the first.
  send_key(display, window, XK_Next);  // the text scrolled first, so the reset shows
  wait_for(display, window, [&](const Shot& s) { return text_band(s) != text_band(first); });
  send_key(display, window, XK_Down);
  const Shot second = wait_for(display, window, [&](const Shot& s) { return s.band(0, list_bottom) != first.band(0, list_bottom); });
  EXPECT_NE(second.band(0, list_bottom), first.band(0, list_bottom));
  save(second, "notices_window_second.png");
  send_key(display, window, XK_Up);
  const Shot again = wait_for(display, window, [&](const Shot& s) { return s.rgb == first.rgb; });
  EXPECT_EQ(again.rgb, first.rgb);

  send_key(display, window, XK_Escape);
  for (int i = 0; i < poll_tries && !closed; ++i) usleep(poll_step);
  EXPECT_TRUE(closed);
  if (!closed) send_key(display, window, XK_Escape);
  dialog.join();
  XCloseDisplay(display);
}

}  // namespace
}  // namespace tidemere
