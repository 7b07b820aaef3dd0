#include "platform/close_signals.h"

#include <X11/Xlib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/linux/x11_connection.h"

namespace tidemere {
namespace {

std::atomic<bool> received{false};
std::mutex target_mutex;
unsigned long target_window = 0;  // guarded by target_mutex

// The close request a window manager sends, over a connection of this
// thread's own: the main connection belongs to the frame loop's thread.
void send_close_request(unsigned long window) {
  Display* display = open_x_display();
  if (!display) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x_atom(display, "WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(x_atom(display, "WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  // A window destroyed meanwhile only raises an error the handler records.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
}

void wait_for_signals(sigset_t set) {
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (received.exchange(true)) std::_Exit(128 + signal);
    std::lock_guard<std::mutex> lock(target_mutex);
    if (target_window != 0) send_close_request(target_window);
  }
}

}  // namespace

void route_close_signals() {
  // The watcher talks to the X server from its own thread while the main
  // thread (and the sensing threads' libraries) use Xlib too: Xlib must be
  // told before its first use that several threads call it.
  XInitThreads();
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  std::thread(wait_for_signals, set).detach();
}

void set_close_signal_window(const NativeWindow& window) {
  std::lock_guard<std::mutex> lock(target_mutex);
  target_window = window.display ? window.window : 0;
}

void clear_close_signal_window() {
  std::lock_guard<std::mutex> lock(target_mutex);
  target_window = 0;
}

bool close_signal_received() { return received.load(); }

}  // namespace tidemere
