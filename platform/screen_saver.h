// The system's notion of the user's screen saver: whether this program is
// the one that runs, and making it so.
//
// On Linux the screen saver is XScreenSaver and its per-user preferences
// file. The Windows backend implements the same two calls with the registry:
// the policy key "Software\Policies\Microsoft\Windows\Control Panel\Desktop"
// ("ScreenSaveActive", "SCRNSAVE.EXE") can lock the choice, the user key
// "Control Panel\Desktop" value "SCRNSAVE.EXE" names the .scr file, and when
// screen savers are disabled installing opens the system's screen-saver
// dialog with this file preselected ("desk.cpl,InstallScreenSaver").
#pragma once

#include <filesystem>

#include "platform/window.h"

namespace tidemere {

// True when the screen saver that runs is this program: the given file, or
// another installed copy of the program.
bool screen_saver_is_set(const std::filesystem::path& screen_saver_file);

// Makes the given file the user's screen saver. True when the setting was
// written, or when the system's own screen-saver settings were opened with it
// preselected (the choice then rests with the user). Never throws.
bool install_screen_saver(const std::filesystem::path& screen_saver_file, const NativeWindow& owner);

}  // namespace tidemere
