/*
 * Shows an error box that has no owner window and blocks until the user dismisses it.
 */
#include "platform/message_box.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace tidemere {

void message_box(const std::string& caption, const std::string& text) {
  MessageBoxW(nullptr, widen(text).c_str(), widen(caption).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace tidemere
