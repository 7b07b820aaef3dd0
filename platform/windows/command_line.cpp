/*
 * Splits the wide command line by the system's rules and converts what follows the program name; a
 * failed split gives an empty list.
 */
#include "platform/windows/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/windows/wide_text.h"

namespace tidemere {

std::vector<std::string> utf8_arguments() {
  int count = 0;
  wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (!list) return args;
  for (int i = 1; i < count; ++i) args.push_back(narrow(list[i]));
  LocalFree(list);
  return args;
}

}  // namespace tidemere
