// The user's XScreenSaver preferences (~/.xscreensaver) as text. Enough of
// the X resource syntax is read to find the mode, the selected hack and the
// list of hacks, and a change touches only the lines that hold those, so every
// other byte of the user's file stays as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidemere {

// One entry of the "programs" list: "[-] [visual:] ["title"] command".
struct XScreenSaverHack {
  bool enabled = true;  // a leading '-' leaves the hack out of random mode
  std::string visual;   // "GL" for an OpenGL hack, else usually empty
  std::string command;  // the shell command XScreenSaver runs
};

// A resource line: "name: value", continued over further physical lines by a
// trailing backslash.
struct XScreenSaverResource {
  std::string name;   // without a leading '*' or "xscreensaver." class prefix
  size_t first = 0;   // physical line numbers, inclusive
  size_t last = 0;
  std::string value;  // continuations joined, leading blanks dropped
};

struct XScreenSaverPrefs {
  std::vector<std::string> lines;  // physical lines, without their line feeds
  bool final_line_feed = true;
  std::vector<XScreenSaverResource> resources;  // in file order
  std::vector<XScreenSaverHack> hacks;          // the "programs" list, in order
};

// Null when the text is not a preferences file: a line that is neither blank,
// a comment ('#' or '!') nor "name: value"; a continuation running past the
// end; a "programs" entry without a command.
std::optional<XScreenSaverPrefs> parse_xscreensaver_prefs(std::string_view text);

// The value of the last resource of that name, or null.
const XScreenSaverResource* find_xscreensaver_resource(const XScreenSaverPrefs& prefs, std::string_view name);

// The hacks of a "programs" value; null when an entry has no command.
std::optional<std::vector<XScreenSaverHack>> parse_xscreensaver_hacks(std::string_view value);

// The program a hack command starts: its first shell word, quotes removed.
std::string xscreensaver_hack_program(std::string_view command);

// The index of the hack XScreenSaver runs when it runs exactly one ("mode:
// one" and "selected:" naming an entry of the list), or -1.
int xscreensaver_single_hack(const XScreenSaverPrefs& prefs);

// The file's text with "mode: one" and "selected:" naming the hack at index
// (index -1: a new, enabled OpenGL entry for command appended to the list,
// which is created from default_programs when the file has none; index of a
// disabled entry: that entry enabled). Only the lines holding those values
// change, and lines are added where a value is missing.
std::string select_xscreensaver_hack(const XScreenSaverPrefs& prefs, int index, const std::string& command,
                                     const std::vector<std::string>& default_programs);

// The physical lines of the "programs" value of an app-defaults file (the
// resource "*programs"), first line included; empty when it has none.
std::vector<std::string> xscreensaver_default_programs(std::string_view app_defaults);

}  // namespace tidemere
