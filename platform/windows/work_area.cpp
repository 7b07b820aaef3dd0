/*
 * Answers questions about the display through Win32 calls and turns edge-based RECTs into left,
 * top, width and height. A failed size, work area or pointer query gives default_screen or (0, 0)
 * rather than an error, while a monitor that can't be read is left out of the list.
 */
#include "platform/work_area.h"

#include <windows.h>

namespace tidemere {
namespace {

ScreenRect to_screen_rect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  // GetMonitorInfoW refuses a structure whose cbSize is not set.
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) {
    reinterpret_cast<std::vector<Monitor>*>(data)->push_back(
        {to_screen_rect(info.rcMonitor), (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  // TRUE keeps the enumeration going, so one unreadable monitor does not hide the rest.
  return TRUE;
}

}  // namespace

std::vector<Monitor> list_monitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

ScreenRect primary_screen() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  if (width <= 0 || height <= 0) return default_screen;
  return {0, 0, width, height};
}

ScreenRect desktop_work_area() {
  POINT pointer{};
  GetCursorPos(&pointer);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &info)) return default_screen;
  return to_screen_rect(info.rcWork);
}

ScreenPoint pointer_position() {
  POINT pointer{};
  if (!GetCursorPos(&pointer)) return {};
  return {pointer.x, pointer.y};
}

}  // namespace tidemere
