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

}  // namespace tidemere
