/*
 * Compares setting names and turns their text into numbers. ini_int scans a section in order,
 * matches keys through ini_same_name and hands the first match to ini_leading_int, so a later
 * duplicate key is ignored.
 */
#include "platform/ini_text.h"

#include <climits>
#include <cstdint>

#include "platform/ini_file.h"

namespace tidemere {

std::string_view ini_trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool ini_same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

int ini_leading_int(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // Clamping to INT_MAX + 1 inside the loop keeps long digit runs from overflowing, yet leaves
    // room for INT_MIN: "-2147483648" survives, while "2147483648" ends as 2147483647.
    if (magnitude > static_cast<int64_t>(INT_MAX) + 1) magnitude = static_cast<int64_t>(INT_MAX) + 1;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

int ini_int(const IniSection& section, std::string_view key, int fallback) {
  for (const IniEntry& entry : section) {
    // Only an empty value counts as unset; text such as "abc" reads as 0, not as the fallback.
    if (ini_same_name(entry.key, key)) return entry.value.empty() ? fallback : ini_leading_int(entry.value);
  }
  return fallback;
}

}  // namespace tidemere
