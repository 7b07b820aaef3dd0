// Where the program itself lives: its data files sit beside it.
#pragma once

#include <filesystem>

namespace tidemere {

// The absolute path of the running executable: /proc/self/exe, or, where
// /proc is not mounted, the path the program was started with, made
// absolute against the start-up working directory. Empty when neither is known.
std::filesystem::path executable_path();

// The folder holding the executable (the current directory when unknown).
std::filesystem::path executable_folder();

// The folder holding the program's read-only data (assets, licences): the
// executable's own folder when the data sits beside it (a build tree), else
// share/tidemere of the installation prefix the executable's bin/ is in.
std::filesystem::path data_folder();
// The rule itself, for an executable folder.
std::filesystem::path data_folder_for(const std::filesystem::path& executable_folder);

}  // namespace tidemere
