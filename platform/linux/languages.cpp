// On Linux the preferred languages come from the locale environment: the
// LANGUAGE priority list first (colon separated, as gettext reads it), then
// LC_ALL, LC_MESSAGES and LANG. Every set value is listed, so a "C" or an
// unsupported language early on falls through to the next candidate instead
// of hiding it.
#include "platform/languages.h"

#include <cstdlib>
#include <string_view>

namespace tidemere {

std::vector<std::string> preferred_ui_languages() {
  std::vector<std::string> names;
  if (const char* list = std::getenv("LANGUAGE")) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string_view name = rest.substr(0, colon);
      if (!name.empty()) names.emplace_back(name);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') names.emplace_back(value);
  }
  return names;
}

}  // namespace tidemere
