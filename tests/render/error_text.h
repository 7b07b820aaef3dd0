// The message of the tidemere::Error a call throws, "" when it returns.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"
#include "render/read_buffer.h"

namespace tidemere::testing {

template <class F>
std::string error_text(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

inline InputStream stream_of(const std::vector<uint8_t>& bytes) {
  return InputStream::from_memory(bytes.data(), bytes.size());
}

// A stream must not outlive its bytes.
InputStream stream_of(std::vector<uint8_t>&& bytes) = delete;

inline bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace tidemere::testing
