// The program's arguments from the wide command line, as UTF-8: the narrow
// argv of a Windows program holds only what the ANSI code page can spell.
#pragma once

#include <string>
#include <vector>

namespace tidemere {

// The arguments after the program name.
std::vector<std::string> utf8_arguments();

}  // namespace tidemere
