// The text rules of settings files that every platform's reader shares:
// white space around names and values, names compared without case, and
// how a value reads as a number.
#pragma once

#include <string_view>

namespace tidemere {

// Without blanks, tabs and carriage returns at either end.
std::string_view ini_trim(std::string_view text);

// Equal ignoring the case of ASCII letters.
bool ini_same_name(std::string_view a, std::string_view b);

// The leading decimal number (white space and a sign allowed, trailing text
// ignored, 0 when there is no number), saturated to the int range.
int ini_leading_int(std::string_view text);

}  // namespace tidemere
