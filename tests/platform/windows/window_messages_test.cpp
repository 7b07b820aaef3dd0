// Real Win32 messages sent to the program's window come out of the pump as
// the shell's events, in order, with their fields.
#include <windows.h>
#include <wtsapi32.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/error.h"
#include "platform/message_pump.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace tidemere {
namespace {

// Owns one real window per test. Messages go in through the Win32 handle and come out as events
// from pump_events, so both ends refer to the same window.
class WindowMessages : public testing::Test {
 protected:
  void SetUp() override {
    WindowRequest request;
    request.title = "Tidemere \u00e9preuve";
    request.width = 320;
    request.height = 200;
    window_ = create_window(request);
    // The program keeps its window handle as an integer; the cast through uintptr_t turns it back
    // into the pointer type Win32 expects.
    handle_ = reinterpret_cast<HWND>(static_cast<uintptr_t>(window_.window));
    ASSERT_TRUE(IsWindow(handle_));
    pump_events(window_);  // whatever creation itself queued
  }
  void TearDown() override { destroy_window(window_); }

  // Sends each message straight to the window procedure and pumps once.
  std::vector<WindowEvent> deliver(const std::vector<MSG>& messages) {
    // SendMessageW calls the window procedure directly and returns when it is done, so the order
    // is kept and pointers in lParam need to live only until then. The message queue is bypassed,
    // so no key is translated into a character: WM_CHAR has to be sent explicitly.
    for (const MSG& m : messages) SendMessageW(handle_, m.message, m.wParam, m.lParam);
    return pump_events(window_);
  }

  NativeWindow window_;
  HWND handle_ = nullptr;
};

// Fills in only the three fields that deliver passes on.
MSG message(UINT id, WPARAM w, LPARAM l) {
  MSG m{};
  m.message = id;
  m.wParam = w;
  m.lParam = l;
  return m;
}

// Seven messages become five events: the two halves of the surrogate pair join into one character,
// and the second low half has no partner. Bit 30 of lParam says the key was already down, which
// marks a repeat on WM_KEYDOWN.
TEST_F(WindowMessages, KeysCharactersAndRepeats) {
  const std::vector<WindowEvent> events = deliver({
      message(WM_KEYDOWN, VK_ESCAPE, 1),
      message(WM_KEYDOWN, 'F', 1 | (1 << 30)),  // already down: auto-repeat
      message(WM_KEYUP, 'F', static_cast<LPARAM>(0xC0000001u)),
      message(WM_CHAR, L'\u00e4', 1),
      message(WM_CHAR, 0xD83D, 1),  // U+1F41F as a surrogate pair
      message(WM_CHAR, 0xDC1F, 1),
      message(WM_CHAR, 0xDC1F, 1),  // a lone low surrogate is dropped
  });
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, EventKind::KeyDown);
  EXPECT_EQ(events[0].key, vk_escape);
  EXPECT_FALSE(events[0].repeat);
  EXPECT_EQ(events[1].kind, EventKind::KeyDown);
  EXPECT_EQ(events[1].key, static_cast<uint32_t>('F'));
  EXPECT_TRUE(events[1].repeat);
  EXPECT_EQ(events[2].kind, EventKind::KeyUp);
  // Bit 30 is set on every key release, as in 0xC0000001 above, so it must not be taken for a
  // repeat here.
  EXPECT_FALSE(events[2].repeat);
  EXPECT_EQ(events[3].kind, EventKind::Char);
  EXPECT_EQ(events[3].character, 0xE4u);
  EXPECT_EQ(events[4].kind, EventKind::Char);
  // The pair 0xD83D, 0xDC1F decodes as 0x10000 + 0x3D * 0x400 + 0x1F = 0x1F41F.
  EXPECT_EQ(events[4].character, 0x1F41Fu);
}

TEST_F(WindowMessages, PointerWheelAndSize) {
  // Button messages carry client coordinates while the wheel message carries screen coordinates.
  // The client area's corner on the screen links the two, wherever the window was placed.
  POINT origin{0, 0};
  ClientToScreen(handle_, &origin);
  const std::vector<WindowEvent> events = deliver({
      message(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)),
      message(WM_LBUTTONUP, 0, MAKELPARAM(11, 21)),
      message(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), MAKELPARAM(origin.x + 30, origin.y + 40)),
      message(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 150)),
      message(WM_SIZE, SIZE_MINIMIZED, 0),
  });
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, EventKind::LButtonDown);
  EXPECT_EQ(events[0].x, 10);
  EXPECT_EQ(events[0].y, 20);
  // For a button the event adds the corner: client x 10 becomes origin.x + 10.
  EXPECT_EQ(events[0].screen_x, origin.x + 10);
  EXPECT_EQ(events[0].screen_y, origin.y + 20);
  EXPECT_EQ(events[1].kind, EventKind::LButtonUp);
  EXPECT_EQ(events[2].kind, EventKind::MouseWheel);
  // The high word of wParam is a signed 16-bit number. Read as unsigned, -240 would come out as
  // 65296.
  EXPECT_EQ(events[2].wheel_delta, -240);
  EXPECT_EQ(events[2].x, 30);  // the wheel comes in screen pixels
  EXPECT_EQ(events[2].y, 40);
  EXPECT_EQ(events[3].kind, EventKind::Size);
  EXPECT_EQ(events[3].width, 300);
  EXPECT_EQ(events[3].height, 150);
  EXPECT_TRUE(events[4].minimized);
  // The minimized size report keeps the last real size.
  EXPECT_EQ(window_.width, 300);
  EXPECT_EQ(window_.height, 150);
  EXPECT_TRUE(window_.minimized);
}

// Seven notifications give five events. A logon is not a lock change, and a change of power source
// is not about the display, so both pass without an event.
TEST_F(WindowMessages, SessionAndPowerNotifications) {
  // Data in POWERBROADCAST_SETTING is declared as a single byte at the end. The extra DWORD
  // guarantees room for the four-byte state stored there.
  struct {
    POWERBROADCAST_SETTING header;
    DWORD extra;
  } display{};
  display.header.PowerSetting = GUID_CONSOLE_DISPLAY_STATE;
  display.header.DataLength = sizeof(DWORD);
  *reinterpret_cast<DWORD*>(display.header.Data) = 2;  // dimmed
  // Has the same layout and length as the display setting and differs in its GUID, so the GUID has
  // to be checked before the data is used.
  POWERBROADCAST_SETTING other{};
  other.PowerSetting = GUID_ACDC_POWER_SOURCE;
  other.DataLength = sizeof(DWORD);
  const std::vector<WindowEvent> events = deliver({
      message(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 1),
      message(WM_WTSSESSION_CHANGE, WTS_SESSION_LOGON, 1),  // not a lock change
      message(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1),
      message(WM_POWERBROADCAST, PBT_APMSUSPEND, 0),
      message(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0),
      message(WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&display)),
      message(WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&other)),
  });
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, EventKind::SessionChange);
  // One flag serves both kinds of event: false for locked or suspended, true for unlocked or
  // resumed.
  EXPECT_FALSE(events[0].active);
  EXPECT_EQ(events[1].kind, EventKind::SessionChange);
  EXPECT_TRUE(events[1].active);
  EXPECT_EQ(events[2].kind, EventKind::PowerBroadcast);
  EXPECT_FALSE(events[2].active);
  EXPECT_EQ(events[3].kind, EventKind::PowerBroadcast);
  EXPECT_TRUE(events[3].active);
  EXPECT_EQ(events[4].kind, EventKind::DisplayPower);
  EXPECT_EQ(events[4].power_state, 2);
}

// An event added with post_event before the message arrives also leaves the pump before it. The
// close request becomes an event and the window stays, whereas the default window procedure would
// destroy it.
TEST_F(WindowMessages, CloseIsAskedNotDoneAndPostedEventsComeFirst) {
  WindowEvent posted;
  posted.kind = EventKind::KeyDown;
  posted.key = vk_f11;
  post_event(window_, posted);
  const std::vector<WindowEvent> events = deliver({message(WM_CLOSE, 0, 0)});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, EventKind::KeyDown);
  EXPECT_EQ(events[0].key, vk_f11);
  EXPECT_EQ(events[1].kind, EventKind::Close);
  EXPECT_TRUE(IsWindow(handle_));  // the shell decides
}

TEST_F(WindowMessages, WaitReportsQueuedInputAndTimesOutWithout) {
  // SetUp has emptied the queue, so a wait of zero finds nothing and returns at once.
  EXPECT_FALSE(wait_for_input(window_, 0.0));
  // Posted, not sent: the message has to lie in the thread's queue for the wait to notice it and
  // for the pump to translate it.
  PostMessageW(handle_, WM_KEYDOWN, VK_SPACE, 1);
  EXPECT_TRUE(wait_for_input(window_, 5.0));
  // Through the queue the key is also translated into its character.
  const std::vector<WindowEvent> events = pump_events(window_);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, EventKind::KeyDown);
  EXPECT_EQ(events[0].key, vk_space);
  EXPECT_EQ(events[1].kind, EventKind::Char);
  EXPECT_EQ(events[1].character, static_cast<uint32_t>(' '));
  WindowEvent posted;
  posted.kind = EventKind::Paint;
  post_event(window_, posted);
  // Nothing is in the Win32 queue at this point. If the wait did not look at the program's own
  // posted events before blocking, the test would hang here.
  EXPECT_TRUE(wait_for_input(window_, infinite_wait));  // returns at once: an event is waiting
}

TEST_F(WindowMessages, ChildWindowSitsInItsParentAndNeedsOne) {
  WindowRequest request;
  request.style = WindowStyle::Child;
  request.parent = window_.window;
  // A child has no frame in this test, so the requested size must equal the client size measured
  // below.
  request.width = 152;
  request.height = 112;
  NativeWindow child = create_window(request);
  int width = 0;
  int height = 0;
  ASSERT_TRUE(window_client_size(child.window, &width, &height));
  EXPECT_EQ(width, 152);
  EXPECT_EQ(height, 112);
  EXPECT_EQ(GetParent(reinterpret_cast<HWND>(static_cast<uintptr_t>(child.window))), handle_);
  // Destroyed before its parent, because Win32 destroys children along with the parent and the
  // handle would then be stale.
  destroy_window(child);

  // The rest of the request stays as it was when it succeeded, so the bad parent is the only
  // reason for the exception.
  request.parent = 0x7FFFFFF0;  // no such window
  EXPECT_THROW(create_window(request), Error);
  EXPECT_FALSE(window_exists(0x7FFFFFF0));
}

}  // namespace
}  // namespace tidemere
