// Whether this program is the user's Windows screen saver, and making it so,
// under the group-policy values that lock the screen saver. The path is the
// screen-saver file: the running .scr, or Tidemere.scr beside the program.
#pragma once

#include <filesystem>

namespace tidemere {

// The user's screen saver is this file, or another installed Tidemere.scr
// with its data files beside it; false when screen savers are off.
bool screen_saver_is_set(const std::filesystem::path& screen_saver_file);

// Writes the user's screen-saver value (and tells every window) when screen
// savers are on, else opens the system's screen-saver dialog with this file
// chosen, owned by the given window. False when the file is not a regular
// file, a policy fixes the screen saver, or the system refuses.
bool install_screen_saver(const std::filesystem::path& screen_saver_file, unsigned long owner_window);

}  // namespace tidemere
