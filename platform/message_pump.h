// The window's message pump: the events queued for a window, a timed wait
// for input, and events the program posts to itself.
#pragma once

#include <vector>

#include "platform/window.h"
#include "platform/window_event.h"

namespace tidemere {

inline constexpr double infinite_wait = -1.0;

// Every event queued for the window, without blocking: first the posted
// ones in the order they were posted, then those of the X server translated
// into the shell's vocabulary.
std::vector<WindowEvent> pump_events(NativeWindow& window);

// Queues an event for the next pump_events (the frame loop sends itself
// clicks and keys in scripted runs; cover windows forward their input).
void post_event(NativeWindow& window, const WindowEvent& event);

// Sleeps until input is available or timeout_seconds have passed (a negative
// timeout waits without limit). Returns true when input is available, false
// on time-out. A window without an X connection can only receive posted
// events, so an unlimited wait there returns false at once instead of
// sleeping forever.
bool wait_for_input(NativeWindow& window, double timeout_seconds);

}  // namespace tidemere
