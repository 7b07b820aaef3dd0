#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace tidemere {
namespace {

// One line of the file with its own line end, so untouched lines are written
// back exactly as they were read.
struct Line {
  std::string text;
  std::string end;  // "\n", "\r\n" or "" (last line without a line end)
};

std::vector<Line> split_lines(const std::string& content) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < content.size()) {
    const size_t newline = content.find('\n', start);
    if (newline == std::string::npos) {
      lines.push_back({content.substr(start), ""});
      break;
    }
    size_t text_end = newline;
    if (text_end > start && content[text_end - 1] == '\r') --text_end;
    lines.push_back({content.substr(start, text_end - start), content.substr(text_end, newline + 1 - text_end)});
    start = newline + 1;
  }
  return lines;
}

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The section name of a "[name]" line.
std::optional<std::string_view> section_name(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  return trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyValue> key_value(std::string_view line) {
  const std::string_view trimmed = trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  const size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::string_view value = trim(trimmed.substr(equals + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return KeyValue{trim(trimmed.substr(0, equals)), value};
}

// Index of the section's header line, or lines.size().
size_t find_section(const std::vector<Line>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = section_name(lines[i].text);
    if (name && same_name(*name, section)) return i;
  }
  return lines.size();
}

// One past the section's last line (the next header or the end).
size_t section_end(const std::vector<Line>& lines, size_t header) {
  size_t i = header + 1;
  while (i < lines.size() && !section_name(lines[i].text)) ++i;
  return i;
}

size_t find_key(const std::vector<Line>& lines, size_t header, size_t end, std::string_view key) {
  for (size_t i = header + 1; i < end; ++i) {
    const auto entry = key_value(lines[i].text);
    if (entry && same_name(entry->key, key)) return i;
  }
  return end;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

int leading_int(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > static_cast<int64_t>(INT_MAX) + 1) magnitude = static_cast<int64_t>(INT_MAX) + 1;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

std::string join(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) out += line.text + line.end;
  return out;
}

// Writes next to the target and renames over it, so the old file stays whole
// until the new one is complete.
bool replace_file(const std::string& path, const std::string& content, mode_t mode) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, mode) == 0;
  size_t written = 0;
  while (ok && written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

int read_ini_int(const std::string& path, std::string_view section, std::string_view key, int fallback) {
  const std::optional<std::string> content = read_file(path);
  if (!content) return fallback;
  const std::vector<Line> lines = split_lines(*content);
  const size_t header = find_section(lines, section);
  if (header == lines.size()) return fallback;
  const size_t end = section_end(lines, header);
  const size_t at = find_key(lines, header, end, key);
  if (at == end) return fallback;
  const std::string_view value = key_value(lines[at].text)->value;
  return value.empty() ? fallback : leading_int(value);
}

bool write_ini_string(const std::string& given_path, std::string_view section, std::string_view key,
                      std::string_view value) {
  // A line break inside a name or value would forge extra lines.
  if (has_line_break(section) || has_line_break(key) || has_line_break(value) || key.empty()) return false;
  std::error_code error;
  // A settings file that is a link is updated where it points, so the link
  // survives the rename.
  std::string path = given_path;
  if (std::filesystem::is_symlink(given_path, error)) {
    const std::filesystem::path target = std::filesystem::canonical(given_path, error);
    if (error) return false;
    path = target.string();
  }
  const std::filesystem::path file(path);
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);

  mode_t mode = 0644;
  std::string content;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    // Without the owner's write bit the file counts as read-only even for a
    // user (root) whom the system would let write it anyway.
    if (!S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), R_OK | W_OK) != 0) {
      return false;
    }
    const std::optional<std::string> existing = read_file(path);
    if (!existing) return false;
    content = *existing;
    mode = info.st_mode & 07777;
  }

  std::vector<Line> lines = split_lines(content);
  const std::string default_end = !lines.empty() && lines.front().end == "\r\n" ? "\r\n" : "\n";
  const std::string entry = std::string(key) + "=" + std::string(value);
  const size_t header = find_section(lines, section);
  if (header == lines.size()) {
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = default_end;
    lines.push_back({"[" + std::string(section) + "]", default_end});
    lines.push_back({entry, default_end});
  } else {
    const size_t end = section_end(lines, header);
    const size_t at = find_key(lines, header, end, key);
    if (at != end) {
      lines[at].text = entry;
    } else {
      // After the section's last non-blank line, so blank separators stay
      // between this section and the next.
      size_t insert = end;
      while (insert > header + 1 && trim(lines[insert - 1].text).empty()) --insert;
      if (lines[insert - 1].end.empty()) lines[insert - 1].end = default_end;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), Line{entry, default_end});
    }
  }
  return replace_file(path, join(lines), mode);
}

}  // namespace tidemere
