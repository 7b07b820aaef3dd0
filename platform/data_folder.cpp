// Where the program's read-only data lives, the same rule on every
// platform: beside the executable (a build folder, or a copied Windows
// folder), else <prefix>/share/tidemere for <prefix>/bin.
#include <filesystem>
#include <system_error>

#include "platform/executable_path.h"

namespace tidemere {

std::filesystem::path data_folder_for(const std::filesystem::path& executable_folder) {
  std::error_code error;
  if (std::filesystem::is_directory(executable_folder / "assets", error)) return executable_folder;
  const std::filesystem::path installed = executable_folder.parent_path() / "share" / "tidemere";
  if (std::filesystem::is_directory(installed, error)) return installed;
  return executable_folder;
}

std::filesystem::path data_folder() { return data_folder_for(executable_folder()); }

}  // namespace tidemere
