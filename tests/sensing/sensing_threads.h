// Test helper: the number of threads of this process.
#pragma once

#include <filesystem>

namespace tidemere::testing_support {

inline int thread_count() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
  return n;
}

}  // namespace tidemere::testing_support
