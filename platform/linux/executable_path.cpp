#include "platform/executable_path.h"

#include <sys/auxv.h>

#include <system_error>

namespace tidemere {

std::filesystem::path executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && path.is_absolute()) return path;
  // AT_EXECFN is the file name given to execve, relative to the working
  // directory the process started in; good enough unless it has changed
  // directory already, which the program does not do before asking.
  auto name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (!name || !*name) return {};
  path = std::filesystem::absolute(name, error);
  if (error) return {};
  return path.lexically_normal();
}

std::filesystem::path executable_folder() {
  std::filesystem::path path = executable_path();
  if (path.empty()) {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : current;
  }
  return path.parent_path();
}


}  // namespace tidemere
