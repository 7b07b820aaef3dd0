#include "platform/debug_output.h"

#include <cstdio>
#include <string>

namespace tidemere {

void debug_output(std::string_view text) {
  // One fwrite of the whole line keeps it in one piece when other threads
  // write to standard error at the same time.
  std::string line(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tidemere
