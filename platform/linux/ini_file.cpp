#include "platform/ini_file.h"
#include "platform/ini_text.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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

// The section name of a "[name]" line.
std::optional<std::string_view> section_name(std::string_view line) {
  line = ini_trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  return ini_trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyValue> key_value(std::string_view line) {
  const std::string_view trimmed = ini_trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  const size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::string_view value = ini_trim(trimmed.substr(equals + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return KeyValue{ini_trim(trimmed.substr(0, equals)), value};
}

// Index of the section's header line, or lines.size().
size_t find_section(const std::vector<Line>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = section_name(lines[i].text);
    if (name && ini_same_name(*name, section)) return i;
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
    if (entry && ini_same_name(entry->key, key)) return i;
  }
  return end;
}

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// A file's lines, with the byte-order mark that may stand before the first.
struct Document {
  bool byte_order_mark = false;
  std::vector<Line> lines;
};

Document parse(std::string_view content) {
  Document document;
  if (content.starts_with(byte_order_mark)) {
    document.byte_order_mark = true;
    content.remove_prefix(byte_order_mark.size());
  }
  document.lines = split_lines(std::string(content));
  return document;
}

enum class ReadStatus { ok, missing, unreadable };

struct FileRead {
  ReadStatus status = ReadStatus::unreadable;
  std::string content;
};

// The whole file in one read. Only a regular file of at most
// max_ini_file_size bytes is read: opening without blocking and checking the
// opened file keeps a FIFO or a device at the path from stalling the caller.
FileRead read_file(const std::string& path) {
  FileRead result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) result.status = ReadStatus::missing;
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<uint64_t>(info.st_size) > max_ini_file_size) {
    ::close(fd);
    return result;
  }
  // Read to the end rather than to the size fstat saw: a file that grew
  // past the limit since then is refused too.
  std::string content;
  content.reserve(static_cast<size_t>(info.st_size));
  char chunk[16384];
  bool ok = true;
  while (content.size() <= max_ini_file_size) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    content.append(chunk, static_cast<size_t>(n));
  }
  const size_t got = content.size();
  ::close(fd);
  if (!ok || got > max_ini_file_size) return result;
  result.status = ReadStatus::ok;
  result.content = std::move(content);
  return result;
}

std::string join(const Document& document) {
  std::string out;
  if (document.byte_order_mark) out += byte_order_mark;
  for (const Line& line : document.lines) out += line.text + line.end;
  return out;
}

// Temporary files are named <file>.tidemere-<pid>-XXXXXX, so a later save
// can tell a leftover of a process that no longer runs from the file of a
// save still under way in another instance.
constexpr std::string_view temporary_marker = ".tidemere-";

std::string temporary_template(const std::filesystem::path& file) {
  return file.string() + std::string(temporary_marker) + std::to_string(::getpid()) + "-XXXXXX";
}

// The process id in a temporary file name of ours for `file_name`, or 0.
pid_t temporary_owner(std::string_view name, std::string_view file_name) {
  if (!name.starts_with(file_name)) return 0;
  name.remove_prefix(file_name.size());
  if (!name.starts_with(temporary_marker)) return 0;
  name.remove_prefix(temporary_marker.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || name.size() - dash - 1 != 6) return 0;
  pid_t pid = 0;
  for (size_t i = 0; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

// Removes the temporary files of ours that a save killed between creating
// and renaming them left behind: those of processes that no longer exist,
// and of this process (which saves one file at a time, so none is in use).
void remove_stale_temporaries(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const std::string file_name = file.filename().string();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const pid_t owner = temporary_owner(name, file_name);
    if (owner == 0) continue;
    if (owner != ::getpid() && !(::kill(owner, 0) != 0 && errno == ESRCH)) continue;
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    ::unlink(entry.path().c_str());
  }
}

// Writes next to the target and renames over it, so the old file stays whole
// until the new one is complete.
bool replace_file(const std::string& path, const std::string& content, mode_t mode) {
  std::string temp = temporary_template(path);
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

// A line break inside a name or value would forge extra lines.
bool writable_entries(std::string_view section, const std::vector<IniEntry>& entries) {
  if (has_line_break(section)) return false;
  for (const IniEntry& entry : entries) {
    if (entry.key.empty() || has_line_break(entry.key) || has_line_break(entry.value)) return false;
  }
  return true;
}

IniSection section_entries(const Document& document, std::string_view section) {
  IniSection entries;
  const std::vector<Line>& lines = document.lines;
  const size_t header = find_section(lines, section);
  if (header == lines.size()) return entries;
  const size_t end = section_end(lines, header);
  for (size_t i = header + 1; i < end; ++i) {
    if (const auto entry = key_value(lines[i].text)) entries.push_back({std::string(entry->key), std::string(entry->value)});
  }
  return entries;
}

void set_entry(std::vector<Line>& lines, std::string_view section, const IniEntry& entry,
               const std::string& default_end) {
  const std::string text = entry.key + "=" + entry.value;
  const size_t header = find_section(lines, section);
  if (header == lines.size()) {
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = default_end;
    lines.push_back({"[" + std::string(section) + "]", default_end});
    lines.push_back({text, default_end});
    return;
  }
  const size_t end = section_end(lines, header);
  const size_t at = find_key(lines, header, end, entry.key);
  if (at != end) {
    lines[at].text = text;
    return;
  }
  // After the section's last non-blank line, so blank separators stay
  // between this section and the next.
  size_t insert = end;
  while (insert > header + 1 && ini_trim(lines[insert - 1].text).empty()) --insert;
  if (lines[insert - 1].end.empty()) lines[insert - 1].end = default_end;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), Line{text, default_end});
}

}  // namespace

std::optional<IniSection> read_ini_section(const std::string& path, std::string_view section) {
  const FileRead file = read_file(path);
  if (file.status != ReadStatus::ok) return std::nullopt;
  return section_entries(parse(file.content), section);
}

int read_ini_int(const std::string& path, std::string_view section, std::string_view key, int fallback) {
  const std::optional<IniSection> entries = read_ini_section(path, section);
  return entries ? ini_int(*entries, key, fallback) : fallback;
}

std::optional<std::string> ini_with_entries(const std::string& content, std::string_view section,
                                            const std::vector<IniEntry>& entries) {
  if (!writable_entries(section, entries)) return std::nullopt;
  Document document = parse(content);
  std::vector<Line>& lines = document.lines;
  const std::string default_end = !lines.empty() && lines.front().end == "\r\n" ? "\r\n" : "\n";
  for (const IniEntry& entry : entries) set_entry(lines, section, entry, default_end);
  return join(document);
}

bool write_ini_section(const std::string& given_path, std::string_view section, const std::vector<IniEntry>& entries) {
  if (!writable_entries(section, entries)) return false;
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
    FileRead existing = read_file(path);
    if (existing.status != ReadStatus::ok) return false;
    content = std::move(existing.content);
    mode = info.st_mode & 07777;
  }
  const std::optional<std::string> updated = ini_with_entries(content, section, entries);
  if (!updated) return false;
  remove_stale_temporaries(file);
  return replace_file(path, *updated, mode);
}

bool write_ini_string(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view value) {
  return write_ini_section(path, section, {IniEntry{std::string(key), std::string(value)}});
}

}  // namespace tidemere
