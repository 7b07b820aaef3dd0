// Where the user's XScreenSaver keeps its choices and finds its hacks, and
// the two screen-saver calls against a given set of those places.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tidemere {

struct XScreenSaverSetup {
  std::filesystem::path prefs_file;    // ~/.xscreensaver
  std::filesystem::path app_defaults;  // XScreenSaver's own defaults, for a user without a file
  std::vector<std::filesystem::path> hack_folders;  // searched for a hack named without a folder
};

// The real places: $HOME (else the password entry) and Debian's folders,
// then $PATH.
XScreenSaverSetup user_xscreensaver_setup();

// The hack command for the program: its bare name when the hack search finds
// that very file, else its absolute path, quoted for the shell; with "-root".
std::string xscreensaver_hack_command(const std::filesystem::path& program, const XScreenSaverSetup& setup);

bool xscreensaver_hack_is_set(const std::filesystem::path& program, const XScreenSaverSetup& setup);

// Selects the program as the one hack XScreenSaver runs, adding it to the
// list when it is not there. The file is replaced through a temporary file
// and a rename; a file that does not parse, or that is read-only, is left
// alone and the answer is false.
bool install_xscreensaver_hack(const std::filesystem::path& program, const XScreenSaverSetup& setup);

}  // namespace tidemere
