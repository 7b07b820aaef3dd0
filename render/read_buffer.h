// Sequential little-endian input for the pack readers, and the two payload
// reads every pack shares: read_exact and read_buffer (plain or lane coded).
//
// An InputStream always knows how many bytes are left, so a reader can
// refuse a length the file cannot hold before it allocates anything for it:
// a damaged header never costs more memory than the file itself backs up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tidemere {

class InputStream {
 public:
  // Reads from memory the caller keeps alive while the stream is used.
  static InputStream from_memory(const void* data, size_t size);
  // Opens a file for buffered binary reading; false in *opened when it
  // cannot be opened (the stream is then empty: every read comes back short).
  static InputStream open_file(const std::filesystem::path& path, bool* opened = nullptr);

  InputStream(InputStream&& other) noexcept;
  InputStream& operator=(InputStream&& other) noexcept;
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  ~InputStream();

  // Copies up to size bytes and returns how many were available.
  size_t read(void* out, size_t size);
  // True when all size bytes were read.
  bool read_all(void* out, size_t size) { return read(out, size) == size; }
  // Moves forward; false (and at the end) when fewer bytes remain.
  bool skip(uint64_t size);
  uint64_t remaining() const { return size_ - position_; }
  uint64_t position() const { return position_; }

 private:
  InputStream() = default;
  const uint8_t* memory_ = nullptr;
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

// Reads a little-endian u32; false when the stream ends first.
bool read_u32(InputStream& in, uint32_t& value);
bool read_f32(InputStream& in, float& value);

// Little-endian values at p, for sections read into memory first.
inline uint32_t u32_at(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline float f32_at(const uint8_t* p) {
  const uint32_t bits = u32_at(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Reads exactly length bytes or fails with "Incomplete scene payload".
void read_exact(InputStream& in, void* out, size_t length);

// Reads a mesh payload of byte_length bytes made of element_size-byte
// elements. Plain: the bytes as stored; a short read fails with the pack's
// own message (short_read), since a plain buffer is just another section of
// the file. Lane coded: one lane per 4-byte column of the elements, decoded
// as the lane modes say (see mesh_payload.h).
std::vector<uint8_t> read_buffer(InputStream& in, size_t byte_length, size_t element_size, bool lane_coded,
                                 const char* short_read = "Incomplete scene payload");

}  // namespace tidemere
