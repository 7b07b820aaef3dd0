/*
 * Turns the performance counter into seconds, reading its fixed frequency only once; only
 * differences between readings carry meaning.
 */
#include "platform/clock.h"

#include <windows.h>

namespace tidemere {

double monotonic_seconds() {
  static const double period = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1.0 / static_cast<double>(frequency.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * period;
}

}  // namespace tidemere
