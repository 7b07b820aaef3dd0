#include "platform/message_box.h"

// GoogleTest before Xlib, whose None and Bool macros clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/platform/xvfb_server.h"

namespace tidemere {
namespace {

enum class Dismissal { Enter, Escape, Space, CloseButton, ClickOk };

// Plays the user: finds the box by its title and dismisses it.
bool dismiss_box(const char* caption, Dismissal how) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Window box = 0;
  for (int attempt = 0; attempt < 500 && !box; ++attempt) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count && !box; ++i) {
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) && name) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, children[i], &attributes);
        if (std::string(name) == caption && attributes.map_state == IsViewable) box = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    if (!box) usleep(10000);
  }
  if (!box) {
    XCloseDisplay(display);
    return false;
  }
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, box, &attributes);
  XEvent event{};
  long mask = 0;
  if (how == Dismissal::CloseButton) {
    event.xclient.type = ClientMessage;
    event.xclient.window = box;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  } else if (how == Dismissal::ClickOk) {
    event.xbutton.type = ButtonPress;
    event.xbutton.window = box;
    event.xbutton.button = 1;
    event.xbutton.x = attributes.width / 2;
    event.xbutton.y = attributes.height - 16 - 13;  // the middle of the button along the bottom
    event.xbutton.same_screen = True;
    mask = ButtonPressMask;
  } else {
    KeySym keysym = how == Dismissal::Enter ? XK_Return : how == Dismissal::Escape ? XK_Escape : XK_space;
    event.xkey.type = KeyPress;
    event.xkey.window = box;
    event.xkey.keycode = XKeysymToKeycode(display, keysym);
    event.xkey.same_screen = True;
    mask = KeyPressMask;
  }
  XSendEvent(display, box, False, mask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

TEST(MessageBox, ShowsAWindowUntilDismissed) {
  testing::XvfbServer server;
  ASSERT_TRUE(server.running());
  const Dismissal cases[] = {Dismissal::Enter, Dismissal::Escape, Dismissal::Space, Dismissal::CloseButton,
                             Dismissal::ClickOk};
  for (Dismissal how : cases) {
    SCOPED_TRACE(static_cast<int>(how));
    // The program shows at most one box before it ends, so each box gets a
    // process of its own: Xft and Xrender, set up afresh on a third
    // connection in one process, now and then misread a reply.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      message_box("Tidemere", "Could not start the aquarium.\nCheck its assets and graphics device.");
      _exit(0);
    }
    const bool dismissed = dismiss_box("Tidemere", how);
    if (!dismissed) kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(dismissed);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

TEST(MessageBox, WithoutAServerTheTextGoesToStandardError) {
  testing::NoDisplay no_display;
  ::testing::internal::CaptureStderr();
  message_box("Tidemere", "Could not start the aquarium.");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Tidemere: Could not start the aquarium.\n");
}

}  // namespace
}  // namespace tidemere
