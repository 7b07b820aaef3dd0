// Little-endian appends for the file writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tidemere {

inline void append_bytes(std::vector<uint8_t>& out, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}
inline void append_u8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
inline void append_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void append_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void append_f32(std::vector<uint8_t>& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  append_u32(out, bits);
}
inline void append_magic(std::vector<uint8_t>& out, std::string_view magic) { append_bytes(out, magic.data(), 4); }

// Overwrites a u32 at offset (fixtures patch a valid file into a broken one).
inline void put_u32(std::vector<uint8_t>& out, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[offset + i] = uint8_t(v >> (8 * i));
}

}  // namespace tidemere
