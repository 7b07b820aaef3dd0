// The modal window that shows the open-source notices: a list of
// components, the selected one's text in a scrollable area, and Close.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace tidemere {

struct NoticesWindowContent {
  std::string caption;
  std::string close_label;
  std::vector<std::string> titles;           // one row per component, in order
  std::function<std::string(int)> text_of;   // UTF-8 text of a component, on selection
};

// Shows the window over the owner and returns when the user closes it
// (Close, Enter on Close, Escape, or the window's close box). The first
// component is selected when it opens; choosing another replaces the text and
// scrolls to its top. Without an X server it returns at once.
void show_notices_window(const NativeWindow& owner, const NoticesWindowContent& content);

}  // namespace tidemere
