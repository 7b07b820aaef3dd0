/*
 * Gives the processor time, kernel plus user, that a thread has used so far, or 0 when it is not
 * joinable or its times cannot be read.
 */
#include "platform/thread_clock.h"

#include <pthread.h>
#include <windows.h>

namespace tidemere {

double thread_cpu_seconds(std::thread& thread) {
  if (!thread.joinable()) return 0;
  const HANDLE handle = pthread_gethandle(thread.native_handle());
  FILETIME created, exited, kernel, user;
  if (!handle || !GetThreadTimes(handle, &created, &exited, &kernel, &user)) return 0;
  const auto seconds = [](const FILETIME& t) {
    // FILETIME counts units of 100 ns: 25,000,000 becomes 2.5 seconds.
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
}

}  // namespace tidemere
