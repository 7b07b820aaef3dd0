// The program's one error type: an exception carrying a short fixed English
// message. Everything that can fail at start-up or in a frame throws it, and
// the entry's single handler turns it into an exit code and a report.
#pragma once

#include <stdexcept>
#include <string>

namespace tidemere {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] inline void fail(const std::string& message) { throw Error(message); }

}  // namespace tidemere
