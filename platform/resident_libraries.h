// Leak checking across the graphics driver. The EGL library loads the
// driver when a display is initialised and unloads it when the display is
// terminated, and the driver keeps its own caches for the life of the
// process, reachable only from its static data. Once the driver is unloaded
// the leak checker of sanitizer builds no longer sees that data, and the
// driver's caches (240 bytes in three blocks with Mesa's software driver)
// show up as leaks of an unknown module on every clean run. Kept resident,
// the same blocks are reachable and the checker goes on reporting only real
// leaks: those of our own code among them.
#pragma once

namespace tidemere {

// In sanitizer builds: marks every shared object loaded so far as never to
// be unloaded (each keeps the one copy already there). Nothing elsewhere.
void keep_libraries_resident_for_leak_checks();

}  // namespace tidemere
