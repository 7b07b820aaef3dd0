// Test helper: the number of threads of this process.
#pragma once

#include <chrono>
#include <filesystem>
#include <thread>

namespace tidemere::testing_support {

inline int thread_count() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
  return n;
}

// The count once joined threads are gone: the kernel can list a thread for
// a moment after pthread_join has returned, so this waits up to a second
// for the count to fall to the expected one and returns what it saw last.
inline int thread_count_settled(int expected) {
  int n = thread_count();
  for (int i = 0; i < 200 && n > expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    n = thread_count();
  }
  return n;
}

}  // namespace tidemere::testing_support
