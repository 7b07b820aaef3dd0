// Console control events (Ctrl+C, Ctrl+Break, the console closing, logoff
// and shutdown of a console process) reach the main window as its close
// request, so the program shuts down as it does when the window is closed.
#include "platform/close_signals.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace tidemere {
namespace {

std::atomic<bool> received{false};
std::atomic<uintptr_t> close_window{0};

BOOL WINAPI on_console_event(DWORD) {
  if (received.exchange(true)) ExitProcess(1);  // a second request ends at once
  if (const uintptr_t window = close_window.load()) PostMessageW(reinterpret_cast<HWND>(window), WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

void route_close_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void set_close_signal_window(const NativeWindow& window) { close_window.store(window.window); }

void clear_close_signal_window() { close_window.store(0); }

bool close_signal_received() { return received.load(); }

}  // namespace tidemere
