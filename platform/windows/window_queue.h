// The events the window procedure has translated for each of our windows,
// waiting for the next pump. Kept by window handle: the NativeWindow record
// is a value the shell moves around, so the procedure cannot point at it.
#pragma once

#include <windows.h>

#include <deque>

#include "platform/window_event.h"

namespace tidemere {

std::deque<WindowEvent>& window_queue(HWND window);
void forget_window_queue(HWND window);

// The window class every window of the program is made from.
const wchar_t* tidemere_window_class();

}  // namespace tidemere
