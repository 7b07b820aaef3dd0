// The user's interface languages as Windows lists them ("de-DE", "en-US"),
// most preferred first.
#include "platform/languages.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace tidemere {

std::vector<std::string> preferred_ui_languages() {
  ULONG count = 0;
  ULONG size = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return {};
  std::wstring buffer(size, L'\0');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size)) return {};
  // A list of names each ended by a null, the whole ended by a second one.
  std::vector<std::string> names;
  size_t start = 0;
  while (start < buffer.size() && buffer[start] != L'\0') {
    const size_t end = buffer.find(L'\0', start);
    names.push_back(narrow(std::wstring_view(buffer).substr(start, end - start)));
    start = end + 1;
  }
  return names;
}

}  // namespace tidemere
