// The CPU time one thread has used, for measuring background workers.
#pragma once

#include <thread>

namespace tidemere {

// Seconds of CPU time `thread` has used; 0 when it cannot be read.
double thread_cpu_seconds(std::thread& thread);

}  // namespace tidemere
