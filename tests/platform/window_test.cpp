/*
 * Drives the window layer against an Xvfb server without a window manager. A second connection,
 * peer_, stands in for the user, the window manager or another program: it sends events, changes
 * properties and focus, and reads back what the window layer told the server. After such a step
 * settle() synchronises both connections and returns the translated events, which the tests filter
 * by kind. The suite shares one server, while every test in the fixture has its own peer and
 * window. The last test runs without a server, where posted events are the only input.
 */
#include "platform/window.h"

// GoogleTest before Xlib, whose None and Bool macros clash with it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <memory>

#include "platform/error.h"
#include "platform/message_pump.h"
#include "platform/virtual_keys.h"
#include "tests/platform/xvfb_server.h"

namespace tidemere {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  // The size given here is the 1920 by 1080 that the full-screen, root window and screen size
  // tests expect.
  static void SetUpTestSuite() { server_ = std::make_unique<testing::XvfbServer>("1920x1080x24"); }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(server_->running());
    peer_ = XOpenDisplay(nullptr);  // a second client, as another program or the user would be
    ASSERT_NE(peer_, nullptr);
  }
  // Also runs when SetUp stopped early, so either connection may still be null.
  void TearDown() override {
    if (window_.display) destroy_window(window_);
    if (peer_) XCloseDisplay(peer_);
  }

  // The events of creating and showing the window are dropped here, so a test sees only what it
  // causes afterwards. It overwrites window_, so a window already held there must be destroyed or
  // saved first.
  void open(const WindowRequest& request) {
    window_ = create_window(request);
    show_window(window_, false);
    settle();
  }

  // Waits for the server to deliver what has been sent, then pumps.
  std::vector<WindowEvent> settle() {
    // The order matters: the first call makes the server process what the peer sent, and the
    // second brings the resulting events into the window's own queue. The other way round, events
    // could still be on their way when the wait begins.
    XSync(peer_, False);
    XSync(static_cast<Display*>(window_.display), False);
    std::vector<WindowEvent> events;
    // Collects until 0.2 seconds pass without input. Input that translates to no event gives an
    // empty batch and ends the loop too.
    while (wait_for_input(window_, 0.2)) {
      std::vector<WindowEvent> more = pump_events(window_);
      if (more.empty()) break;
      events.insert(events.end(), more.begin(), more.end());
    }
    return events;
  }

  static std::vector<WindowEvent> of_kind(const std::vector<WindowEvent>& events, EventKind kind) {
    std::vector<WindowEvent> out;
    for (const WindowEvent& e : events) {
      if (e.kind == kind) out.push_back(e);
    }
    return out;
  }

  // The state holds the modifiers that are down during the event. They must be passed here because
  // no modifier key is really pressed on the server.
  void send_key(unsigned long keysym, bool press, unsigned int state = 0) {
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = peer_;
    event.xkey.window = window_.window;
    event.xkey.root = DefaultRootWindow(peer_);
    // Times increase from event to event, as they do for real input.
    event.xkey.time = ++time_;
    event.xkey.x = event.xkey.y = 5;
    event.xkey.state = state;
    // A keycode names the physical key only. XK_1 with ShiftMask is therefore the '1' key that
    // types '!'.
    event.xkey.keycode = XKeysymToKeycode(peer_, keysym);
    event.xkey.same_screen = True;
    XSendEvent(peer_, window_.window, False, press ? KeyPressMask : KeyReleaseMask, &event);
  }

  void send_button(unsigned int button, bool press, int x, int y) {
    XEvent event{};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.window = window_.window;
    event.xbutton.root = DefaultRootWindow(peer_);
    event.xbutton.time = ++time_;
    event.xbutton.x = x;
    event.xbutton.y = y;
    // The root position is the client position plus a fixed offset, not the true place of the
    // window. A client point of (10, 20) must come back as the screen point (110, 220), which
    // shows that the event's own values are used.
    event.xbutton.x_root = x + 100;
    event.xbutton.y_root = y + 200;
    event.xbutton.button = button;
    event.xbutton.same_screen = True;
    XSendEvent(peer_, window_.window, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
  }

  static inline std::unique_ptr<testing::XvfbServer> server_;
  Display* peer_ = nullptr;
  NativeWindow window_;
  unsigned long time_ = 1000;
};

TEST_F(WindowTest, OpensAtTheRequestedClientSizeAndShowsWithoutActivation) {
  WindowRequest request;
  // The title contains a character of three bytes in UTF-8, so a title stored in a narrower
  // encoding would not compare equal.
  request.title = "Tidemere \xE2\x80\x94 test";
  request.width = 640;
  request.height = 360;
  request.x = 30;
  request.y = 40;
  open(request);
  int width = 0;
  int height = 0;
  ASSERT_TRUE(window_client_size(window_.window, &width, &height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 360);
  EXPECT_TRUE(window_.mapped);
  XWindowAttributes attributes{};
  // Asked over the peer's connection, so this is the server's view and not what the window layer
  // remembers.
  XGetWindowAttributes(peer_, window_.window, &attributes);
  EXPECT_EQ(attributes.map_state, IsViewable);
  // Positions are relative to the parent. Without a window manager that is the root window, so
  // they equal the requested screen position.
  EXPECT_EQ(attributes.x, 30);
  EXPECT_EQ(attributes.y, 40);

  Atom type = None;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  // The length of 64 counts units of 4 bytes, enough for a title of 256 bytes. The returned data
  // belongs to the caller and is released with XFree.
  XGetWindowProperty(peer_, window_.window, XInternAtom(peer_, "_NET_WM_NAME", False), 0, 64, False,
                     XInternAtom(peer_, "UTF8_STRING", False), &type, &format, &count, &rest, &data);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), request.title);
  XFree(data);
  XGetWindowProperty(peer_, window_.window, XInternAtom(peer_, "_NET_WM_USER_TIME", False), 0, 1, False,
                     XA_CARDINAL, &type, &format, &count, &rest, &data);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(count, 1u);
  // Xlib hands out 32-bit property items as an array of long, whatever the size of long, so the
  // value is read through that type.
  EXPECT_EQ(*reinterpret_cast<unsigned long*>(data), 0u);  // "do not focus me"
  XFree(data);
}

TEST_F(WindowTest, KeysArriveAsVirtualKeyCodes) {
  open(WindowRequest{});
  struct Case {
    unsigned long keysym;
    uint32_t key;
  };
  const Case cases[] = {
      {XK_Escape, vk_escape}, {XK_space, vk_space}, {XK_Left, vk_left}, {XK_Up, vk_up},
      {XK_Right, vk_right},   {XK_Down, vk_down},   {XK_a, 'A'},        {XK_n, 'N'},
      {XK_z, 'Z'},            {XK_0, '0'},          {XK_7, '7'},        {XK_F1, vk_f1},
      {XK_F11, vk_f11},       {XK_Return, vk_return}, {XK_Tab, vk_tab}, {XK_minus, vk_oem_minus},
      {XK_KP_Add, vk_add},    {XK_KP_Subtract, vk_subtract},
  };
  for (const Case& c : cases) {
    send_key(c.keysym, true);
    send_key(c.keysym, false);
  }
  std::vector<WindowEvent> events = settle();
  std::vector<WindowEvent> downs = of_kind(events, EventKind::KeyDown);
  std::vector<WindowEvent> ups = of_kind(events, EventKind::KeyUp);
  // The sizes are asserted first because the loop below indexes both lists by the position in the
  // table.
  ASSERT_EQ(downs.size(), std::size(cases));
  ASSERT_EQ(ups.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(downs[i].key, cases[i].key) << i;
    EXPECT_FALSE(downs[i].repeat) << i;
    EXPECT_EQ(ups[i].key, cases[i].key) << i;
  }
}

TEST_F(WindowTest, ModifiersRepeatsAndTypedCharacters) {
  open(WindowRequest{});
  send_key(XK_1, true, ShiftMask);       // Shift+1: still key '1', types '!'
  send_key(XK_1, false, ShiftMask);
  send_key(XK_Return, true, Mod1Mask);   // Alt+Enter: a system key, types nothing
  send_key(XK_Return, false, Mod1Mask);
  send_key(XK_g, true);                  // held: the second press is an auto-repeat
  send_key(XK_g, true);
  send_key(XK_g, false);
  send_key(XK_g, true);                  // pressed again after release
  send_key(XK_g, false);
  std::vector<WindowEvent> events = settle();

  std::vector<WindowEvent> downs = of_kind(events, EventKind::KeyDown);
  // Four presses remain: '1' and three times G. Alt+Enter is missing because it arrives as
  // SysKeyDown, checked below.
  ASSERT_EQ(downs.size(), 4u);
  EXPECT_EQ(downs[0].key, uint32_t('1'));
  EXPECT_TRUE(downs[0].shift);
  EXPECT_EQ(downs[1].key, uint32_t('G'));
  EXPECT_FALSE(downs[1].repeat);
  EXPECT_TRUE(downs[2].repeat);
  EXPECT_FALSE(downs[3].repeat);

  std::vector<WindowEvent> system = of_kind(events, EventKind::SysKeyDown);
  ASSERT_EQ(system.size(), 1u);
  EXPECT_EQ(system[0].key, vk_return);
  EXPECT_TRUE(system[0].alt);

  std::vector<WindowEvent> chars = of_kind(events, EventKind::Char);
  // The repeated press types again: one '!' and three 'g'. Alt+Enter adds nothing.
  ASSERT_EQ(chars.size(), 4u);
  EXPECT_EQ(chars[0].character, uint32_t('!'));
  EXPECT_EQ(chars[1].character, uint32_t('g'));
}

TEST_F(WindowTest, PointerEventsCarryClientAndScreenPixels) {
  open(WindowRequest{});
  send_button(1, true, 10, 20);
  send_button(1, false, 11, 21);
  send_button(3, true, 30, 40);
  send_button(3, false, 30, 40);
  // X reports the wheel as buttons: 4 for a notch up and 5 for a notch down, which become deltas
  // of 120 and -120.
  send_button(4, true, 1, 2);
  send_button(5, true, 1, 2);
  send_button(2, true, 5, 5);
  send_button(8, true, 5, 5);
  std::vector<WindowEvent> events = settle();
  // Eight button events give nine window events, because releasing the right button produces
  // RButtonUp and then ContextMenu.
  const EventKind expected[] = {EventKind::LButtonDown, EventKind::LButtonUp,  EventKind::RButtonDown,
                                EventKind::RButtonUp,   EventKind::ContextMenu, EventKind::MouseWheel,
                                EventKind::MouseWheel,  EventKind::MButtonDown, EventKind::XButtonDown};
  std::vector<WindowEvent> pointer;
  for (const WindowEvent& e : events) {
    // Painting and activation can come from the server at any moment and would upset the
    // comparison by position.
    if (e.kind != EventKind::Paint && e.kind != EventKind::ActivateApp) pointer.push_back(e);
  }
  ASSERT_EQ(pointer.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(pointer[i].kind, expected[i]) << i;
  EXPECT_EQ(pointer[0].x, 10);
  EXPECT_EQ(pointer[0].y, 20);
  EXPECT_EQ(pointer[0].screen_x, 110);
  EXPECT_EQ(pointer[0].screen_y, 220);
  EXPECT_EQ(pointer[2].x, 30);
  EXPECT_EQ(pointer[5].wheel_delta, 120);
  EXPECT_EQ(pointer[6].wheel_delta, -120);

  // Real pointer motion over the window.
  XWarpPointer(peer_, None, window_.window, 0, 0, 0, 0, 50, 60);
  events = settle();
  std::vector<WindowEvent> moves = of_kind(events, EventKind::MouseMove);
  ASSERT_FALSE(moves.empty());
  // The pointer may report more than one move, so only the last must match the target.
  EXPECT_EQ(moves.back().x, 50);
  EXPECT_EQ(moves.back().y, 60);
  XWarpPointer(peer_, None, DefaultRootWindow(peer_), 0, 0, 0, 0, 1900, 1000);
  events = settle();
  EXPECT_EQ(of_kind(events, EventKind::MouseLeave).size(), 1u);
}

TEST_F(WindowTest, ResizeCloseRequestAndFullScreenWithoutWindowManager) {
  WindowRequest request;
  request.width = 640;
  request.height = 360;
  open(request);
  resize_window(window_, 800, 450);
  std::vector<WindowEvent> sizes = of_kind(settle(), EventKind::Size);
  // One change of size must give exactly one event, although the server may report a window's
  // configuration more than once.
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].width, 800);
  EXPECT_EQ(sizes[0].height, 450);
  EXPECT_FALSE(sizes[0].minimized);

  set_full_screen(window_, true);
  sizes = of_kind(settle(), EventKind::Size);
  ASSERT_EQ(sizes.size(), 1u);
  // There is no window manager to carry out the request, so the window must be brought to the size
  // of the screen without one.
  EXPECT_EQ(sizes[0].width, 1920);
  EXPECT_EQ(sizes[0].height, 1080);
  set_full_screen(window_, false);
  sizes = of_kind(settle(), EventKind::Size);
  ASSERT_EQ(sizes.size(), 1u);
  // Leaving full screen restores the size from just before it, 800 by 450, and not the 640 by 360
  // of the original request.
  EXPECT_EQ(sizes[0].width, 800);
  EXPECT_EQ(sizes[0].height, 450);

  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window_.window;
  close.xclient.message_type = XInternAtom(peer_, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(peer_, "WM_DELETE_WINDOW", False));
  // With an empty event mask the server delivers the message to the client that created the
  // window, which is how a window manager asks a window to close.
  XSendEvent(peer_, window_.window, False, NoEventMask, &close);
  EXPECT_EQ(of_kind(settle(), EventKind::Close).size(), 1u);
}

TEST_F(WindowTest, StylesSetTheirWindowManagerHints) {
  WindowRequest fixed;
  fixed.style = WindowStyle::FixedCaption;
  fixed.width = 320;
  fixed.height = 180;
  open(fixed);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(peer_, window_.window, &hints, &supplied));
  // Equal minimum and maximum sizes are how an X client asks for a window that cannot be resized,
  // so both flags have to be present.
  EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
  EXPECT_EQ(hints.min_width, 320);
  EXPECT_EQ(hints.max_height, 180);
  destroy_window(window_);

  WindowRequest popup;
  popup.style = WindowStyle::Popup;
  popup.width = 1920;
  popup.height = 1080;
  open(popup);
  EXPECT_TRUE(window_.full_screen);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(peer_, window_.window, XInternAtom(peer_, "_NET_WM_STATE", False), 0, 8, False, XA_ATOM,
                     &type, &format, &count, &rest, &data);
  ASSERT_NE(data, nullptr);
  // The property must hold exactly these two states, in this order.
  ASSERT_EQ(count, 2u);
  auto states = reinterpret_cast<Atom*>(data);
  EXPECT_EQ(states[0], XInternAtom(peer_, "_NET_WM_STATE_FULLSCREEN", False));
  EXPECT_EQ(states[1], XInternAtom(peer_, "_NET_WM_STATE_ABOVE", False));
  XFree(data);
  // Remembered for the cover, which names this window as its parent.
  const unsigned long main_window = window_.window;

  // A cover on a second monitor: owned by the main window, never focused.
  NativeWindow main = window_;
  // The local copy keeps the popup while window_ is emptied for the cover. The popup is destroyed
  // at the end of the test and the cover in TearDown.
  window_ = NativeWindow{};
  WindowRequest cover;
  cover.style = WindowStyle::Cover;
  // Starts just past the right edge of the 1920 pixel wide screen, where a second monitor would
  // begin.
  cover.x = 1920;
  cover.width = 1280;
  cover.height = 1024;
  cover.parent = main_window;
  open(cover);
  Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(peer_, window_.window, &owner));
  EXPECT_EQ(owner, main_window);
  XWMHints* wm_hints = XGetWMHints(peer_, window_.window);
  ASSERT_NE(wm_hints, nullptr);
  // The input field counts only when its flag is set; together they tell the window manager not to
  // give this window the focus.
  EXPECT_TRUE(wm_hints->flags & InputHint);
  EXPECT_FALSE(wm_hints->input);
  XFree(wm_hints);
  XGetWindowProperty(peer_, window_.window, XInternAtom(peer_, "_NET_WM_STATE", False), 0, 8, False, XA_ATOM,
                     &type, &format, &count, &rest, &data);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(reinterpret_cast<Atom*>(data)[2], XInternAtom(peer_, "_NET_WM_STATE_SKIP_TASKBAR", False));
  XFree(data);
  destroy_window(main);
}

TEST_F(WindowTest, PreviewChildFollowsItsParent) {
  WindowRequest parent_request;
  parent_request.width = 320;
  parent_request.height = 240;
  NativeWindow parent = create_window(parent_request);
  show_window(parent, false);
  // The parent lives on a connection of its own. Its requests must have reached the server before
  // other connections ask about the window.
  XSync(static_cast<Display*>(parent.display), False);
  EXPECT_TRUE(window_exists(parent.window));
  EXPECT_FALSE(window_exists(0));
  EXPECT_FALSE(window_exists(0x7FFFFFF0));

  WindowRequest child;
  child.style = WindowStyle::Child;
  child.parent = parent.window;
  // The child takes its size from the parent's current client area, hence the 320 by 240 expected
  // below.
  ASSERT_TRUE(window_client_size(parent.window, &child.width, &child.height));
  open(child);
  XWindowAttributes attributes{};
  XGetWindowAttributes(peer_, window_.window, &attributes);
  EXPECT_EQ(attributes.width, 320);
  EXPECT_EQ(attributes.height, 240);
  Window root = 0, found_parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(peer_, window_.window, &root, &found_parent, &children, &count);
  if (children) XFree(children);
  EXPECT_EQ(found_parent, parent.window);

  // The preview host closes: its child is destroyed with it.
  destroy_window(parent);
  // The server destroys the windows inside a destroyed window and tells their owner, so the event
  // arrives on the child's connection, which is still open.
  std::vector<WindowEvent> destroyed = of_kind(settle(), EventKind::Destroy);
  EXPECT_EQ(destroyed.size(), 1u);
  EXPECT_TRUE(window_.destroyed);
  set_window_title(window_, "after");  // requests on the dead window are survivable
  resize_window(window_, 10, 10);
  // X reports a failed request later than the call that made it. Settling brings in errors from
  // the two requests above, and Xlib's default handler would end the process on one.
  settle();

  WindowRequest orphan = child;
  // An id that belongs to no window, so creation must throw; ADD_FAILURE is reached only when it
  // does not.
  orphan.parent = 0x7FFFFFF0;
  try {
    create_window(orphan);
    ADD_FAILURE() << "a missing parent must fail";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "open native window");
  }
}

TEST_F(WindowTest, WindowManagerStatesBecomeMaximizeAndMinimize) {
  open(WindowRequest{});
  // Plays the window manager: replaces the whole list of states, so a state left out is switched
  // off, and returns the events that follow.
  auto set_states = [&](std::vector<const char*> names) {
    std::vector<Atom> atoms;
    for (const char* name : names) atoms.push_back(XInternAtom(peer_, name, False));
    // Items of format 32 are passed as an array of long, which matches Atom, an unsigned long.
    XChangeProperty(peer_, window_.window, XInternAtom(peer_, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    return settle();
  };
  struct Step {
    std::vector<const char*> states;
    std::vector<EventKind> expected;
    bool minimized;
  };
  // The steps run on one window, so each expectation depends on the states before it. Swapping the
  // two maximized states in the third step changes nothing. Hiding and then clearing all states
  // ends the maximized state, which is why the last step reports Maximize once more.
  const Step steps[] = {
      {{"_NET_WM_STATE_MAXIMIZED_VERT"}, {}, false},  // one direction only is no maximize
      {{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, {EventKind::Maximize}, false},
      {{"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"}, {}, false},  // still maximized
      {{"_NET_WM_STATE_HIDDEN"}, {EventKind::Size}, true},
      {{}, {EventKind::Size}, false},
      {{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, {EventKind::Maximize}, false},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    std::vector<WindowEvent> events = set_states(steps[i].states);
    std::vector<EventKind> kinds;
    for (const WindowEvent& e : events) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, steps[i].expected) << i;
    // Only Size events carry the minimized flag that is checked here; the window's own flag is
    // checked after every step.
    if (!events.empty() && events[0].kind == EventKind::Size) {
      EXPECT_EQ(events[0].minimized, steps[i].minimized) << i;
    }
    EXPECT_EQ(window_.minimized, steps[i].minimized) << i;
  }
}

TEST_F(WindowTest, ScreenSizeChangesAreReported) {
  open(WindowRequest{});
  Window root = DefaultRootWindow(peer_);
  int major = 0, minor = 0;
  ASSERT_TRUE(XRRQueryVersion(peer_, &major, &minor));
  XRRScreenResources* resources = XRRGetScreenResources(peer_, root);
  ASSERT_NE(resources, nullptr);
  ASSERT_GE(resources->ncrtc, 1);
  XRRCrtcInfo* crtc = XRRGetCrtcInfo(peer_, resources, resources->crtcs[0]);
  ASSERT_NE(crtc, nullptr);
  // The monitor is switched off and the screen shrunk, as when a monitor is
  // unplugged; then everything is put back.
  XRRSetCrtcConfig(peer_, resources, resources->crtcs[0], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
  // The screen cannot shrink below an active monitor area, so the monitor is switched off before
  // this call. The last two numbers are the size in millimetres.
  XRRSetScreenSize(peer_, root, 1600, 900, 400, 225);
  EXPECT_GE(of_kind(settle(), EventKind::DisplayChange).size(), 1u);
  // The reverse order on the way back: the screen must be large enough again before the monitor's
  // old mode fits. Later tests on the shared server rely on the restored size.
  XRRSetScreenSize(peer_, root, 1920, 1080, 480, 270);
  XRRSetCrtcConfig(peer_, resources, resources->crtcs[0], CurrentTime, crtc->x, crtc->y, crtc->mode, crtc->rotation,
                   crtc->outputs, crtc->noutput);
  EXPECT_GE(of_kind(settle(), EventKind::DisplayChange).size(), 1u);
  // Freed only now because the saved position, mode and outputs were needed to restore the
  // monitor.
  XRRFreeCrtcInfo(crtc);
  XRRFreeScreenResources(resources);
  // DisplayWidth reads Xlib's stored copy on the window's connection. It follows a change only if
  // the RandR events are passed on to Xlib, so this checks more than the server's state.
  EXPECT_EQ(DisplayWidth(static_cast<Display*>(window_.display), DefaultScreen(static_cast<Display*>(window_.display))),
            1920);
}

TEST_F(WindowTest, AdoptedWindowsDeliverInputButStayTheirOwners) {
  // The window another program (XScreenSaver) made and already takes button presses on.
  Window owner = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 400, 300, 0, 0, 0);
  // The server lets only one client select button presses on a window. Adoption must cope with
  // that being taken, while still receiving keys and size changes.
  XSelectInput(peer_, owner, ButtonPressMask | StructureNotifyMask);
  XMapWindow(peer_, owner);
  XSync(peer_, False);

  window_ = adopt_window(owner);
  EXPECT_TRUE(window_.foreign);
  EXPECT_EQ(window_.width, 400);
  EXPECT_EQ(window_.height, 300);
  // window_ now refers to the owner's window, so the helper sends the key there.
  send_key(XK_space, true);
  XResizeWindow(peer_, owner, 640, 480);
  std::vector<WindowEvent> events = settle();
  std::vector<WindowEvent> keys = of_kind(events, EventKind::KeyDown);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, vk_space);
  std::vector<WindowEvent> sizes = of_kind(events, EventKind::Size);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].width, 640);

  resize_window(window_, 100, 100);  // not ours to change
  set_window_title(window_, "not ours");
  destroy_window(window_);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(peer_, owner, &attributes));
  // Still the width that the owner set, so the request for 100 by 100 had no effect; the window
  // also outlived destroy_window.
  EXPECT_EQ(attributes.width, 640);
  EXPECT_EQ(attributes.map_state, IsViewable);
  XDestroyWindow(peer_, owner);

  // The root window can be adopted as well and has the size of the screen. Letting go of it must
  // leave it in place.
  window_ = adopt_window(root_window_id());
  EXPECT_EQ(window_.width, 1920);
  EXPECT_EQ(window_.height, 1080);
  destroy_window(window_);
  EXPECT_TRUE(window_exists(DefaultRootWindow(peer_)));

  try {
    adopt_window(0x7FFFFFF0);
    ADD_FAILURE() << "a missing window must fail";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "open native window");
  }
}

TEST_F(WindowTest, FocusChangesBecomeActivation) {
  open(WindowRequest{});
  // The server refuses the focus to a window that is not visible, so open() has to come first.
  XSetInputFocus(peer_, window_.window, RevertToPointerRoot, CurrentTime);
  std::vector<WindowEvent> gained = of_kind(settle(), EventKind::ActivateApp);
  ASSERT_EQ(gained.size(), 1u);
  EXPECT_TRUE(gained[0].active);
  XSetInputFocus(peer_, window_.window, RevertToPointerRoot, CurrentTime);  // no change, no event
  EXPECT_TRUE(of_kind(settle(), EventKind::ActivateApp).empty());
  // With the focus on None no window receives the keyboard, which counts as losing activation.
  XSetInputFocus(peer_, None, RevertToNone, CurrentTime);
  std::vector<WindowEvent> lost = of_kind(settle(), EventKind::ActivateApp);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_FALSE(lost[0].active);
}

TEST_F(WindowTest, FrameExtentsComeFromTheWindowManager) {
  open(WindowRequest{});
  // Without a window manager the property is missing, and the extents are then all zero.
  FrameExtents none = frame_extents(window_);
  EXPECT_EQ(none.left + none.right + none.top + none.bottom, 0);
  // The property lists left, right, top and bottom in this order. The four different values reveal
  // any mix-up.
  long extents[] = {2, 3, 24, 4};  // what a decorating window manager publishes
  XChangeProperty(peer_, window_.window, XInternAtom(peer_, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(extents), 4);
  // The property must be stored on the server before the window's own connection reads it.
  XSync(peer_, False);
  FrameExtents frame = frame_extents(window_);
  EXPECT_EQ(frame.left, 2);
  EXPECT_EQ(frame.right, 3);
  EXPECT_EQ(frame.top, 24);
  EXPECT_EQ(frame.bottom, 4);
}

TEST_F(WindowTest, PostedEventsComeFirstAndEndTheWait) {
  open(WindowRequest{});
  send_key(XK_q, true);
  // The key reaches the server before anything is posted, so finding it third below shows that
  // posted events go first regardless of when they were made.
  XSync(peer_, False);
  WindowEvent click;
  click.kind = EventKind::LButtonDown;
  click.x = 12;
  click.y = 34;
  WindowEvent key;
  key.kind = EventKind::KeyDown;
  key.key = 'N';
  post_event(window_, click);
  post_event(window_, key);
  // Would hang the test if posted events did not end an unlimited wait.
  EXPECT_TRUE(wait_for_input(window_, infinite_wait));
  std::vector<WindowEvent> events = settle();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].kind, EventKind::LButtonDown);
  EXPECT_EQ(events[0].x, 12);
  EXPECT_EQ(events[0].y, 34);
  EXPECT_EQ(events[1].kind, EventKind::KeyDown);
  EXPECT_EQ(events[1].key, uint32_t('N'));
  EXPECT_EQ(events[2].kind, EventKind::KeyDown);
  EXPECT_EQ(events[2].key, uint32_t('Q'));
  // Pumping takes the posted events out of the queue, so they are delivered once.
  EXPECT_TRUE(window_.posted.empty());
  EXPECT_FALSE(wait_for_input(window_, 0.01));  // nothing left
  send_key(XK_q, false);
  XSync(peer_, False);
  EXPECT_TRUE(wait_for_input(window_, infinite_wait));  // input ends an unlimited wait
}

TEST(WindowWithoutServer, OnlyPostedEventsArriveAndCreationFails) {
  testing::NoDisplay no_display;
  EXPECT_FALSE(display_available());
  EXPECT_FALSE(window_exists(1));
  try {
    create_window(WindowRequest{});
    ADD_FAILURE() << "no X server must fail";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "open native window");
  }
  // A window without a display connection still has a queue for posted events, which the rest of
  // this test relies on.
  NativeWindow offscreen;
  // An unlimited wait must return false at once here, since with no connection and an empty queue
  // it would never end.
  EXPECT_FALSE(wait_for_input(offscreen, infinite_wait));  // nothing could ever arrive
  EXPECT_FALSE(wait_for_input(offscreen, 0.001));
  WindowEvent key;
  key.kind = EventKind::KeyDown;
  key.key = 'N';
  post_event(offscreen, key);
  EXPECT_TRUE(wait_for_input(offscreen, infinite_wait));
  std::vector<WindowEvent> events = pump_events(offscreen);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, uint32_t('N'));
  // The second pump finds nothing because the first one removed the event.
  EXPECT_TRUE(pump_events(offscreen).empty());
}

}  // namespace
}  // namespace tidemere
