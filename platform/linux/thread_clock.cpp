/*
 * Reads the CPU time a thread has used, in seconds, giving 0 when its clock cannot be found or
 * read.
 */
#include "platform/thread_clock.h"

#include <pthread.h>
#include <time.h>

namespace tidemere {

double thread_cpu_seconds(std::thread& thread) {
  clockid_t clock{};
  timespec used{};
  if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &used) != 0) return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

}  // namespace tidemere
