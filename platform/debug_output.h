// The program's one diagnostic channel (the debugger output on Windows,
// standard error here). There is no log file.
#pragma once

#include <string_view>

namespace tidemere {

// Writes the text followed by a line feed.
void debug_output(std::string_view text);

}  // namespace tidemere
