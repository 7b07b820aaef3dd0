// The covers a screen saver lays over the other monitors, on Win32. Wine
// here shows one monitor, so no cover is made for it; the cover window
// itself is made over a part of that monitor and checked for what the
// screen saver relies on: an owned black popup that never takes the focus,
// without a cursor unless asked, whose input reaches the main window.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "app/monitor_covers.h"
#include "platform/message_pump.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "platform/work_area.h"

namespace tidemere {
namespace {

HWND handle_of(const NativeWindow& w) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(w.window)); }

// One main window for all the cases: taking down a shown window costs Wine
// a long wait on an X server without a window manager.
class MonitorCovers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowRequest request;
    request.style = WindowStyle::Popup;  // a screen saver's main window
    request.width = 320;
    request.height = 200;
    main_ = create_window(request);
    show_window(main_, true);
  }
  static void TearDownTestSuite() { destroy_window(main_); }
  void SetUp() override {
    pump_events(main_);
    main_.posted.clear();
  }
  void TearDown() override { destroy_monitor_covers(covers_); }

  // A cover over part of the one monitor there is, as create_monitor_covers
  // makes one over a secondary monitor.
  NativeWindow& add_cover(int x, int y, int width, int height) {
    WindowRequest request;
    request.title.clear();
    request.style = WindowStyle::Cover;
    request.parent = main_.window;
    request.x = x;
    request.y = y;
    request.width = width;
    request.height = height;
    covers_.push_back(create_window(request));
    set_cursor_visible(covers_.back(), false);
    show_window(covers_.back(), false);
    return covers_.back();
  }

  static inline NativeWindow main_;
  std::vector<NativeWindow> covers_;
};

TEST_F(MonitorCovers, OneMonitorGetsNoCover) {
  const std::vector<Monitor> monitors = list_monitors();
  ASSERT_EQ(monitors.size(), static_cast<size_t>(GetSystemMetrics(SM_CMONITORS)));
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_TRUE(create_monitor_covers(main_).empty());
}

TEST_F(MonitorCovers, ACoverIsAnOwnedPopupThatNeverTakesTheFocus) {
  const HWND cover = handle_of(add_cover(400, 100, 300, 200));
  ASSERT_TRUE(IsWindow(cover));
  EXPECT_EQ(GetWindowLongPtrW(cover, GWL_STYLE) & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), WS_POPUP);
  const LONG_PTR extended = GetWindowLongPtrW(cover, GWL_EXSTYLE);
  EXPECT_TRUE(extended & WS_EX_NOACTIVATE);
  EXPECT_TRUE(extended & WS_EX_TOOLWINDOW) << "not in the task bar";
  EXPECT_TRUE(extended & WS_EX_TOPMOST);
  EXPECT_EQ(GetWindow(cover, GW_OWNER), handle_of(main_));
  RECT r{};
  GetWindowRect(cover, &r);
  EXPECT_EQ(r.left, 400);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right, 700);
  EXPECT_EQ(r.bottom, 300);
  EXPECT_EQ(GetWindowTextLengthW(cover), 0);
  EXPECT_TRUE(IsWindowVisible(cover));
  // Shown without activation. (Which window is active instead is not asked:
  // the other tests' windows share this display.)
  EXPECT_NE(GetActiveWindow(), cover);
  EXPECT_NE(GetForegroundWindow(), cover);
  EXPECT_EQ(SendMessageW(cover, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(handle_of(main_)),
                         MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);

  // No cursor over it, the arrow while the settings panel is open.
  const LPARAM over_client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  EXPECT_TRUE(SendMessageW(cover, WM_SETCURSOR, reinterpret_cast<WPARAM>(cover), over_client));
  EXPECT_EQ(GetCursor(), nullptr);
  set_covers_cursor(covers_, true);
  SendMessageW(cover, WM_SETCURSOR, reinterpret_cast<WPARAM>(cover), over_client);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(MonitorCovers, ACoverIsPaintedBlack) {
  const HWND cover = handle_of(add_cover(400, 100, 120, 80));
  pump_events(main_);
  // Whatever was on its surface before (here: white) is erased when it is
  // painted, as when it first shows over another screen's windows.
  HDC dc = GetDC(cover);
  RECT all{0, 0, 120, 80};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ASSERT_EQ(GetPixel(dc, 60, 40), RGB(255, 255, 255));
  InvalidateRect(cover, nullptr, TRUE);
  UpdateWindow(cover);
  for (const POINT p : {POINT{0, 0}, POINT{60, 40}, POINT{119, 79}}) {
    EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB(0, 0, 0)) << p.x << ", " << p.y;
  }
  ReleaseDC(cover, dc);
}

TEST_F(MonitorCovers, InputOnACoverReachesTheMainWindowInItsCoordinates) {
  const HWND cover = handle_of(add_cover(400, 100, 300, 200));
  pump_events(main_);
  const ScreenRect primary = primary_screen();
  for (const bool panel_open : {false, true}) {
    PostMessageW(cover, WM_MOUSEMOVE, 0, MAKELPARAM(20, 30));
    PostMessageW(cover, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30));
    PostMessageW(cover, WM_KEYDOWN, vk_space, 1);
    PostMessageW(cover, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29));
    forward_cover_input(covers_, main_, panel_open);
    std::vector<EventKind> kinds;
    for (const WindowEvent& event : main_.posted) {
      kinds.push_back(event.kind);
      if (event.kind == EventKind::MouseMove || event.kind == EventKind::LButtonDown) {
        // The cover's (20, 30) is desktop (420, 130).
        EXPECT_EQ(event.x, 420 - primary.left);
        EXPECT_EQ(event.y, 130 - primary.top);
      }
      if (event.kind == EventKind::KeyDown) {
        EXPECT_EQ(event.key, static_cast<uint32_t>(vk_space));
      }
    }
    main_.posted.clear();
    const std::vector<EventKind> expected =
        panel_open ? std::vector<EventKind>{EventKind::KeyDown, EventKind::SysKeyDown}
                   : std::vector<EventKind>{EventKind::MouseMove, EventKind::LButtonDown, EventKind::KeyDown,
                                            EventKind::SysKeyDown};
    EXPECT_EQ(kinds, expected) << (panel_open ? "panel open: keys only" : "panel closed");
  }
}

}  // namespace
}  // namespace tidemere
