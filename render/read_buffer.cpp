/*
 * Gives the pack readers one forward-moving byte source over either caller memory or an owned file
 * handle. Whichever backs it, size_ and position_ decide what is left, and read and skip check
 * against that before touching the source. The number and payload helpers sit on top of read_all,
 * except that lane coded data is handed to decode_lanes. After a short read or a failed skip the
 * stream counts as ended.
 */
#include "render/read_buffer.h"

#include <cstring>
#include <utility>

#include "platform/error.h"
#include "render/mesh_payload.h"

namespace tidemere {
namespace {

std::FILE* open_binary(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

// 64-bit positions on both platforms (long is 32 bits on Windows).
bool seek_to(std::FILE* file, uint64_t position, int origin) {
#ifdef _WIN32
  return _fseeki64(file, int64_t(position), origin) == 0;
#else
  return fseeko(file, off_t(position), origin) == 0;
#endif
}

int64_t tell(std::FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return int64_t(ftello(file));
#endif
}

}  // namespace

InputStream InputStream::from_memory(const void* data, size_t size) {
  InputStream in;
  in.memory_ = static_cast<const uint8_t*>(data);
  in.size_ = data ? size : 0;
  return in;
}

InputStream InputStream::open_file(const std::filesystem::path& path, bool* opened) {
  InputStream in;
  // Only regular files: a folder opens but cannot be read, and a device or
  // pipe has no size to check lengths against.
  std::error_code error;
  std::FILE* file = std::filesystem::is_regular_file(path, error) ? open_binary(path) : nullptr;
  if (file) {
    if (seek_to(file, 0, SEEK_END)) {
      const int64_t end = tell(file);
      if (end >= 0 && seek_to(file, 0, SEEK_SET)) {
        // Adopted only once both seeks and the length query succeed; until then file_ stays null
        // and the handle is closed below, since the destructor would not see it.
        in.file_ = file;
        in.size_ = static_cast<uint64_t>(end);
      }
    }
    if (!in.file_) std::fclose(file);
  }
  if (opened) *opened = in.file_ != nullptr;
  return in;
}

// Leaves other empty, so its destructor closes nothing and its reads return 0.
InputStream::InputStream(InputStream&& other) noexcept
    : memory_(std::exchange(other.memory_, nullptr)),
      file_(std::exchange(other.file_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      position_(std::exchange(other.position_, 0)) {}

InputStream& InputStream::operator=(InputStream&& other) noexcept {
  if (this != &other) {
    if (file_) std::fclose(file_);
    memory_ = std::exchange(other.memory_, nullptr);
    file_ = std::exchange(other.file_, nullptr);
    size_ = std::exchange(other.size_, 0);
    position_ = std::exchange(other.position_, 0);
  }
  return *this;
}

InputStream::~InputStream() {
  if (file_) std::fclose(file_);
}

size_t InputStream::read(void* out, size_t size) {
  uint64_t available = remaining();
  // The narrowing cast is reached only when available is at most size, so the value fits size_t.
  size_t count = size < available ? size : static_cast<size_t>(available);
  if (count == 0) return 0;
  if (memory_) {
    std::memcpy(out, memory_ + position_, count);
  } else if (file_) {
    count = std::fread(out, 1, count, file_);
    // A file that shrank under us reads short; treat the rest as gone.
    if (count < size && count < available) size_ = position_ + count;
  } else {
    return 0;
  }
  position_ += count;
  return count;
}

bool InputStream::skip(uint64_t size) {
  if (size > remaining()) {
    position_ = size_;
    return false;
  }
  // fread follows the file's own cursor, so that must move with position_; memory is indexed by
  // position_ and needs no seek.
  if (file_ && !seek_to(file_, position_ + size, SEEK_SET)) {
    position_ = size_;
    return false;
  }
  position_ += size;
  return true;
}

bool read_u32(InputStream& in, uint32_t& value) {
  uint8_t b[4];
  if (!in.read_all(b, 4)) return false;
  // Shifts make the result independent of the host's byte order: bytes 01 02 00 00 give 1 + 512 =
  // 513.
  value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

bool read_f32(InputStream& in, float& value) {
  uint32_t bits = 0;
  if (!read_u32(in, bits)) return false;
  std::memcpy(&value, &bits, 4);
  return true;
}

void read_exact(InputStream& in, void* out, size_t length) {
  if (length > in.remaining() || !in.read_all(out, length)) fail("Incomplete scene payload");
}

std::vector<uint8_t> read_buffer(InputStream& in, size_t byte_length, size_t element_size, bool lane_coded,
                                 const char* short_read) {
  // The stream is passed on without a length check here, and short_read is not used on this path.
  if (lane_coded) return decode_lanes(in, byte_length, element_size);
  if (byte_length > in.remaining()) fail(short_read);
  std::vector<uint8_t> bytes(byte_length);
  if (!in.read_all(bytes.data(), byte_length)) fail(short_read);
  return bytes;
}

}  // namespace tidemere
