#include "app/raster_threads.h"

#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <sched.h>
#endif

namespace tidemere {
namespace {

#ifndef _WIN32
// The processors this process may run on: llvmpipe counts the same ones.
int usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}
#endif

}  // namespace

int raster_threads_to_request(int processors, const char* user_value) {
  // An empty value counts as set: the user asked for the driver's default.
  if (user_value) return 0;
  return processors > raster_thread_cap ? raster_thread_cap : 0;
}

void limit_raster_threads() {
#ifndef _WIN32
  const int count = raster_threads_to_request(usable_processors(), std::getenv("LP_NUM_THREADS"));
  if (count > 0) setenv("LP_NUM_THREADS", std::to_string(count).c_str(), 0);
#endif
}

}  // namespace tidemere
