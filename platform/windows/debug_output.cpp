// The debugger sees every line; when standard error leads somewhere (a
// console, or a file a script redirected it to) the line goes there as well,
// so scripted runs report the same way as on Linux.
#include "platform/debug_output.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/windows/wide_text.h"

namespace tidemere {

void debug_output(std::string_view text) {
  std::wstring line = widen(text);
  line += L"\n";
  OutputDebugStringW(line.c_str());
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
}

}  // namespace tidemere
