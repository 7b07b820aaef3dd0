/*
 * Checks how screen rectangles and monitors are worked out, then how they are read from an X
 * server. The first three tests need no display, as they pass in their rectangles and monitor
 * lists by hand. The last two run the same queries without a display, where fixed defaults must
 * come back, and against a test server of known size. There the test takes the window manager's
 * part: it writes properties on the root window, flushes them and expects the next query to follow
 * them.
 */
#include "platform/work_area.h"

// GoogleTest before Xlib, whose None and Bool macros clash with it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tests/platform/xvfb_server.h"

namespace tidemere {
namespace {

// Compares field by field; callers wrap it in EXPECT_TRUE.
bool same(const ScreenRect& a, const ScreenRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

TEST(WorkArea, RectanglesIntersect) {
  struct Case {
    ScreenRect a, b, expected;
  };
  // Rectangles are left, top, width and height. In the last case the first one ends at -1920 +
  // 1920 = 0 and the second starts at -100, so the overlap is 100 wide. An empty overlap has zero
  // sizes.
  const Case cases[] = {
      {{0, 0, 100, 100}, {50, 50, 100, 100}, {50, 50, 50, 50}},
      {{0, 0, 100, 100}, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {{0, 0, 100, 100}, {100, 0, 50, 50}, {100, 0, 0, 0}},  // touching edges do not overlap
      {{-1920, 0, 1920, 1080}, {-100, 500, 200, 10}, {-100, 500, 100, 10}},
  };
  for (const Case& c : cases) {
    ScreenRect r = intersect_rects(c.a, c.b);
    EXPECT_TRUE(same(r, c.expected)) << r.left << "," << r.top << " " << r.width << "x" << r.height;
  }
}

TEST(WorkArea, PointFindsItsMonitorElseThePrimary) {
  // The primary monitor is deliberately not the first, so a fallback that merely took the first
  // entry would fail.
  const std::vector<Monitor> monitors = {
      {{0, 0, 1920, 1080}, false},
      {{1920, 0, 1280, 1024}, true},
      {{-1280, 100, 1280, 720}, false},
  };
  struct Case {
    int x, y;
    int expected;  // index into monitors
  };
  // Right and bottom edges are exclusive: x 1919 is on the first monitor and x 1920 on the second.
  // The left monitor covers y from 100 to 100 + 720 - 1 = 819, so y 820 misses it and falls back
  // to the primary, index 1.
  const Case cases[] = {
      {0, 0, 0}, {1919, 1079, 0}, {1920, 0, 1}, {3199, 1023, 1},
      {-1, 100, 2}, {-1280, 819, 2}, {-1280, 820, 1},  // below the left monitor
      {5000, 5000, 1}, {1919, 1080, 1},
  };
  for (const Case& c : cases) {
    const Monitor* m = monitor_at(monitors, c.x, c.y);
    ASSERT_NE(m, nullptr);
    // The result points into the list that was passed in, so the subtraction gives its index, and
    // the list has to outlive the pointer.
    EXPECT_EQ(m - monitors.data(), c.expected) << c.x << "," << c.y;
  }
  std::vector<Monitor> none_primary = {{{0, 0, 800, 600}, false}, {{800, 0, 800, 600}, false}};
  // With no primary marked, the first monitor is the fallback; an empty list gives null.
  EXPECT_EQ(monitor_at(none_primary, -5, -5), &none_primary[0]);
  EXPECT_EQ(monitor_at({}, 0, 0), nullptr);
}

TEST(WorkArea, MonitorWorkAreaIsItsOverlapWithTheDesktopOne) {
  const ScreenRect left{0, 0, 1920, 1080};
  const ScreenRect right{1920, 0, 1920, 1080};
  // The desktop's area spans both monitors, from y 32 to 32 + 1048 = 1080, so each monitor loses
  // its top 32 rows.
  const ScreenRect desktop{0, 32, 3840, 1048};  // a panel along the top
  EXPECT_TRUE(same(monitor_work_area(left, desktop), {0, 32, 1920, 1048}));
  EXPECT_TRUE(same(monitor_work_area(right, desktop), {1920, 32, 1920, 1048}));
  EXPECT_TRUE(same(monitor_work_area(right, {0, 0, 1920, 1080}), right));  // no overlap: whole monitor
}

TEST(WorkArea, WithoutADisplayTheDefaultScreenIsAssumed) {
  testing::NoDisplay no_display;
  EXPECT_TRUE(same(desktop_work_area(), default_screen));
  EXPECT_TRUE(same(primary_screen(), {0, 0, 1920, 1080}));
  EXPECT_TRUE(list_monitors().empty());
  ScreenPoint p = pointer_position();
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

TEST(WorkArea, XServerMonitorsAndWorkArea) {
  testing::XvfbServer server("1280x800x24");
  ASSERT_TRUE(server.running());
  std::vector<Monitor> monitors = list_monitors();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_TRUE(same(monitors[0].bounds, {0, 0, 1280, 800}));
  EXPECT_TRUE(same(primary_screen(), {0, 0, 1280, 800}));
  // No window manager: the whole monitor is the work area.
  EXPECT_TRUE(same(desktop_work_area(), {0, 0, 1280, 800}));

  // A window manager with a 40-pixel bottom panel publishes this.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // Four numbers per desktop: left, top, width and height. Xlib takes items of format 32 as an
  // array of long, even where long has 64 bits, so a 32-bit type would be misread. The count of 8
  // passed below is in items, not bytes.
  long area[] = {0, 0, 1280, 760, 100, 0, 1180, 800};
  // Counted from zero, so 1 selects the second group of four.
  long desktop = 1;
  Window root = DefaultRootWindow(display);
  XChangeProperty(display, root, XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(area), 8);
  XChangeProperty(display, root, XInternAtom(display, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&desktop), 1);
  // Xlib buffers requests. XSync waits until the server has handled them, so the query below sees
  // the new properties.
  XSync(display, False);
  EXPECT_TRUE(same(desktop_work_area(), {100, 0, 1180, 800}));  // the current desktop's entry
  desktop = 0;
  // The server holds its own copy of the property, so changing the variable has no effect until it
  // is sent again.
  XChangeProperty(display, root, XInternAtom(display, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&desktop), 1);
  XWarpPointer(display, None, root, 0, 0, 0, 0, 640, 400);
  XSync(display, False);
  EXPECT_TRUE(same(desktop_work_area(), {0, 0, 1280, 760}));
  ScreenPoint p = pointer_position();
  EXPECT_EQ(p.x, 640);
  EXPECT_EQ(p.y, 400);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace tidemere
