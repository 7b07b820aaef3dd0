// The user's preferred interface languages, as the system names them
// ("de-DE", "fr_FR.UTF-8", "C", ...), most preferred first. Names are passed
// on unfiltered: the shell's language-code rule decides which it understands.
#pragma once

#include <string>
#include <vector>

namespace tidemere {

// Empty when the system names none.
std::vector<std::string> preferred_ui_languages();

}  // namespace tidemere
