// A blocking message box for the start-up failure message.
#pragma once

#include <string>

namespace tidemere {

// Shows the text in a small window with an OK button and waits until the
// user dismisses it (the button, Enter, Escape, Space or closing the
// window). Without an X server the caption and text go to standard error.
void message_box(const std::string& caption, const std::string& text);

}  // namespace tidemere
