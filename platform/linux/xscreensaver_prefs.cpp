/*
 * Reads resource text into physical lines plus an index of resources that remember which lines
 * they span, then edits by replacing line ranges. parse_xscreensaver_prefs builds that structure,
 * and the lookup and selection functions work from it. select_xscreensaver_hack collects its
 * changes as Edit values numbered against the untouched lines, sorts them and splices them in one
 * pass. The line numbers therefore hold only as long as the lines vector is not altered after
 * parsing.
 */
#include "platform/linux/xscreensaver_prefs.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tidemere {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (is_blank(s.front()) || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A line's text for reading: a Windows line end is not part of it.
std::string_view content(const std::string& line) {
  std::string_view s(line);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

// An odd number of trailing backslashes continues the line.
bool continues(std::string_view s) {
  // Backslashes pair up as escapes: two at the end are a literal backslash, while one or three
  // leave an unpaired one that continues the line.
  size_t n = 0;
  while (n < s.size() && s[s.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

// The cast matters because isalnum is undefined for negative char values. The dot, star and
// question mark are accepted since resource names may carry bindings and wildcards.
bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '*' || c == '?';
}

// "*mode", "xscreensaver.mode" and "XScreenSaver*mode" all become "mode". The prefix is compared
// without regard to case and must be followed by a dot or star, so "xscreensaverfoo.mode" is left
// as it is.
std::string plain_name(std::string_view name) {
  while (!name.empty() && (name.front() == '*' || name.front() == '.')) name.remove_prefix(1);
  constexpr std::string_view class_prefix = "xscreensaver";
  if (name.size() > class_prefix.size() && (name[class_prefix.size()] == '.' || name[class_prefix.size()] == '*')) {
    bool same = true;
    for (size_t i = 0; i < class_prefix.size(); ++i) {
      same = same && std::tolower(static_cast<unsigned char>(name[i])) == class_prefix[i];
    }
    if (same) name.remove_prefix(class_prefix.size() + 1);
  }
  return std::string(name);
}

// Where the value of a resource's first line starts ("name:" and blanks
// before it), or npos when the line is not a resource.
size_t value_start(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  const size_t name_begin = i;
  while (i < line.size() && is_name_char(line[i])) ++i;
  if (i == name_begin) return std::string_view::npos;
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i >= line.size() || line[i] != ':') return std::string_view::npos;
  ++i;
  while (i < line.size() && is_blank(line[i])) ++i;
  return i;
}

// Meant for a line value_start has accepted; it does not look for the colon itself.
std::string resource_name(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  const size_t begin = i;
  while (i < line.size() && is_name_char(line[i])) ++i;
  return plain_name(line.substr(begin, i - begin));
}

// A change: lines [first, end) of the original become `with`.
struct Edit {
  size_t first = 0;
  // Equal to first for a pure insertion, which puts the new lines before line first.
  size_t end = 0;
  std::vector<std::string> with;
};

// Lines are split at the line feed alone, so a Windows file keeps its carriage return in the
// string and a replaced line must get it back.
std::string keep_line_end(const std::string& original, std::string text) {
  if (!original.empty() && original.back() == '\r') text.push_back('\r');
  return text;
}

// The edit that sets a one-line value, or adds it before line `before`.
Edit set_value(const XScreenSaverPrefs& prefs, std::string_view name, const std::string& value,
               std::string_view separator, size_t before) {
  if (const XScreenSaverResource* r = find_xscreensaver_resource(prefs, name)) {
    const std::string& line = prefs.lines[r->first];
    const std::string_view first = content(line);
    // Keeping everything up to the value preserves the user's spelling and spacing:
    // "*mode:\t\trandom" becomes "*mode:\t\tone". Continuation lines of the old value are dropped
    // with it.
    const std::string prefix(first.substr(0, value_start(first)));
    return {r->first, r->last + 1, {keep_line_end(line, prefix + value)}};
  }
  return {before, before, {std::string(name) + ":" + std::string(separator) + value}};
}

// The entry ends in the two characters backslash and n, which separate hacks within the value. A
// further single backslash is added only when another physical line follows.
std::string hack_line(const std::string& command, bool continued) {
  return "  GL: \t\t\t\t" + command + "\t\t\t\t    \\n" + (continued ? "\\" : "");
}

// Adds the hack to the end of a "programs" value held in lines
// [first, last]. A value ending in a blank continuation line (the way
// XScreenSaver writes it) takes the entry before that line; otherwise the
// last line has to continue onto the new one.
Edit append_hack(const std::vector<std::string>& lines, size_t first, size_t last, const std::string& command) {
  // Whether line i ends its entry (or holds none), so a new entry may follow.
  auto entry_closed = [&](size_t i, std::string_view text) {
    const std::string_view end = trim(text);
    // A literal backslash-n already ends the entry, so adding another is unnecessary.
    if (end.size() >= 2 && end.substr(end.size() - 2) == "\\n") return true;
    // On the first line, a name and colon with nothing behind them hold no entry yet, so
    // "programs:" needs no separator before the new hack.
    return i == first && value_start(end) == end.size();
  };
  // Line i with its entry closed and continued onto the next line.
  auto continued = [&](size_t i, std::string_view text) {
    std::string joined(text);
    if (!entry_closed(i, text)) joined += "\\n";
    return keep_line_end(lines[i], joined + "\\");
  };
  const std::string_view tail = content(lines[last]);
  if (last > first && trim(tail).empty()) {
    std::string_view previous = content(lines[last - 1]);
    // Line last - 1 must end in a backslash, or the resource would not have reached line last.
    previous.remove_suffix(1);  // its continuation backslash
    if (entry_closed(last - 1, previous)) return {last, last, {hack_line(command, true)}};
    // The previous entry lacks its separator, so its line is rewritten too; otherwise the new hack
    // would run on into that command.
    return {last - 1, last, {continued(last - 1, previous), hack_line(command, true)}};
  }
  // Here the value ends in text. "programs: a" becomes "programs: a\n\" followed by the hack line,
  // which ends the value and so carries no continuation.
  return {last, last + 1, {continued(last, tail), hack_line(command, false)}};
}

}  // namespace

std::optional<XScreenSaverPrefs> parse_xscreensaver_prefs(std::string_view text) {
  XScreenSaverPrefs prefs;
  // Empty text counts as ending in a line feed, so a file built from nothing gets one.
  prefs.final_line_feed = text.empty() || text.back() == '\n';
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t feed = text.find('\n', pos);
    const size_t end = feed == std::string_view::npos ? text.size() : feed;
    prefs.lines.emplace_back(text.substr(pos, end - pos));
    // Text ending in a line feed leaves pos at the size, so no extra empty line is recorded.
    pos = end + 1;
  }
  for (size_t i = 0; i < prefs.lines.size(); ++i) {
    const std::string_view line = content(prefs.lines[i]);
    const std::string_view body = trim(line);
    if (body.empty() || body.front() == '#' || body.front() == '!') continue;
    const size_t start = value_start(line);
    if (start == std::string_view::npos) return std::nullopt;
    XScreenSaverResource r;
    r.name = resource_name(line);
    r.first = i;
    std::string_view part = line.substr(start);
    // Continuation lines are taken as they come, so a blank one or one starting with '#' still
    // belongs to the value. Advancing i here also makes the outer loop resume after the resource.
    while (continues(part)) {
      r.value.append(part.substr(0, part.size() - 1));
      if (++i >= prefs.lines.size()) return std::nullopt;
      part = content(prefs.lines[i]);
    }
    r.value.append(part);
    r.last = i;
    prefs.resources.push_back(std::move(r));
  }
  // Only the last "programs" resource is parsed; an earlier duplicate cannot make the file fail.
  if (const XScreenSaverResource* programs = find_xscreensaver_resource(prefs, "programs")) {
    std::optional<std::vector<XScreenSaverHack>> hacks = parse_xscreensaver_hacks(programs->value);
    if (!hacks) return std::nullopt;
    prefs.hacks = std::move(*hacks);
  }
  return prefs;
}

// The result points into prefs.resources, so it is invalid once that vector changes or prefs is
// gone. Names compare exactly, after the prefix handling done at parse time.
const XScreenSaverResource* find_xscreensaver_resource(const XScreenSaverPrefs& prefs, std::string_view name) {
  const XScreenSaverResource* found = nullptr;
  for (const XScreenSaverResource& r : prefs.resources) {
    if (r.name == name) found = &r;
  }
  return found;
}

// For `- GL: "Title" foo -root` the steps strip the dash, take GL as visual, skip the title and
// leave "foo -root". Empty entries, such as the one after a final separator, are skipped.
std::optional<std::vector<XScreenSaverHack>> parse_xscreensaver_hacks(std::string_view value) {
  std::vector<XScreenSaverHack> hacks;
  size_t pos = 0;
  while (pos <= value.size()) {
    size_t end = value.find("\\n", pos);
    if (end == std::string_view::npos) end = value.size();
    std::string_view entry = trim(value.substr(pos, end - pos));
    // Steps over the two-character separator. At the end of the value this passes the size and
    // stops the loop.
    pos = end + 2;
    if (entry.empty()) continue;
    XScreenSaverHack hack;
    if (entry.front() == '-') {
      hack.enabled = false;
      entry = trim(entry.substr(1));
    }
    size_t word = 0;
    while (word < entry.size() && !is_blank(entry[word])) ++word;
    // A first word counts as a visual only if it is plain name characters plus a colon, so a path
    // containing a slash stays part of the command.
    if (word > 1 && entry[word - 1] == ':' &&
        std::all_of(entry.begin(), entry.begin() + static_cast<long>(word) - 1, [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        })) {
      hack.visual = std::string(entry.substr(0, word - 1));
      entry = trim(entry.substr(word));
    }
    // A leading double quote is read as a title, never as a quoted command. A missing closing
    // quote rejects the whole list.
    if (!entry.empty() && entry.front() == '"') {
      const size_t close = entry.find('"', 1);
      if (close == std::string_view::npos) return std::nullopt;
      entry = trim(entry.substr(close + 1));
    }
    if (entry.empty()) return std::nullopt;
    hack.command = std::string(entry);
    hacks.push_back(std::move(hack));
  }
  return hacks;
}

// Quoted and bare pieces join into one word: `'my hacks'/foo -root` gives "my hacks/foo". A
// backslash takes the next character literally, except inside single quotes, where it is ordinary
// text.
std::string xscreensaver_hack_program(std::string_view command) {
  std::string word;
  char quote = 0;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < command.size()) {
        word.push_back(command[++i]);
      } else {
        word.push_back(c);
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '\\' && i + 1 < command.size()) {
      word.push_back(command[++i]);
    } else if (is_blank(c)) {
      // Blanks before the word are skipped because nothing has been collected yet; the first one
      // after it ends the scan.
      if (!word.empty()) break;
    } else {
      word.push_back(c);
    }
  }
  return word;
}

int xscreensaver_single_hack(const XScreenSaverPrefs& prefs) {
  const XScreenSaverResource* mode = find_xscreensaver_resource(prefs, "mode");
  const XScreenSaverResource* selected = find_xscreensaver_resource(prefs, "selected");
  if (!mode || !selected || trim(mode->value) != "one") return -1;
  const std::string_view number = trim(selected->value);
  int index = -1;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), index);
  // The whole trimmed value must be a number, so "3x" and an empty value give -1.
  if (error != std::errc() || end != number.data() + number.size()) return -1;
  return index >= 0 && static_cast<size_t>(index) < prefs.hacks.size() ? index : -1;
}

std::string select_xscreensaver_hack(const XScreenSaverPrefs& prefs, int index, const std::string& command,
                                     const std::vector<std::string>& default_programs) {
  std::vector<Edit> edits;
  std::vector<std::string> appended;  // lines added after the end of the file
  const XScreenSaverResource* programs = find_xscreensaver_resource(prefs, "programs");
  // Indices start at 0, so a hack appended to a list of five is number 5.
  size_t selected = index >= 0 ? static_cast<size_t>(index) : prefs.hacks.size();
  // Missing values go right before the list when there is one, else at the end of the file.
  const size_t before = programs ? programs->first : prefs.lines.size();

  edits.push_back(set_value(prefs, "mode", "one", "\t\t", before));
  if (!programs && index < 0) {
    // A file without a list runs XScreenSaver's own one: start from that
    // list so the other hacks stay available.
    std::vector<std::string> block = default_programs;
    if (block.empty()) block = {"programs:\t\\", ""};
    const std::optional<XScreenSaverPrefs> defaults = parse_xscreensaver_prefs([&] {
      std::string text;
      for (const std::string& line : block) text += line + "\n";
      return text;
    }());
    // The default list is parsed just to count its entries, which gives the new hack's index.
    selected = defaults ? defaults->hacks.size() : 0;
    Edit add = append_hack(block, 0, block.size() - 1, command);
    block.erase(block.begin() + static_cast<long>(add.first), block.begin() + static_cast<long>(add.end));
    block.insert(block.begin() + static_cast<long>(add.first), add.with.begin(), add.with.end());
    // An empty line sets the block apart unless the file already ends in a blank one.
    if (!prefs.lines.empty() && !trim(content(prefs.lines.back())).empty()) appended.emplace_back();
    appended.insert(appended.end(), block.begin(), block.end());
  } else if (index < 0) {
    edits.push_back(append_hack(prefs.lines, programs->first, programs->last, command));
  }
  edits.push_back(set_value(prefs, "selected", std::to_string(selected), "\t", before));

  std::stable_sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.first != b.first ? a.first < b.first : a.end < b.end; });
  std::vector<std::string> out;
  size_t cursor = 0;
  for (const Edit& edit : edits) {
    // Copies the untouched lines between the previous edit and this one, which requires the sorted
    // order.
    out.insert(out.end(), prefs.lines.begin() + static_cast<long>(cursor),
               prefs.lines.begin() + static_cast<long>(edit.first));
    out.insert(out.end(), edit.with.begin(), edit.with.end());
    cursor = std::max(cursor, edit.end);
  }
  out.insert(out.end(), prefs.lines.begin() + static_cast<long>(cursor), prefs.lines.end());
  out.insert(out.end(), appended.begin(), appended.end());

  std::string text;
  for (size_t i = 0; i < out.size(); ++i) {
    text += out[i];
    // The last line gets a line feed only if the file ended in one or a program block was added.
    if (i + 1 < out.size() || prefs.final_line_feed || !appended.empty()) text.push_back('\n');
  }
  return text;
}

std::vector<std::string> xscreensaver_default_programs(std::string_view app_defaults) {
  const std::optional<XScreenSaverPrefs> prefs = parse_xscreensaver_prefs(app_defaults);
  if (!prefs) return {};
  const XScreenSaverResource* programs = find_xscreensaver_resource(*prefs, "programs");
  if (!programs) return {};
  std::vector<std::string> block(prefs->lines.begin() + static_cast<long>(programs->first),
                                 prefs->lines.begin() + static_cast<long>(programs->last) + 1);
  const std::string_view first = content(block.front());
  // The name is rewritten without its binding, so "*programs:" becomes "programs:" with the value
  // kept. The new string is complete before the assignment, which matters because first views the
  // string being replaced.
  block.front() = keep_line_end(block.front(), "programs:" + std::string(first.substr(first.find(':') + 1)));
  return block;
}

}  // namespace tidemere
