// The pure half of the Windows camera: which of a device's native formats
// to capture in, and how a locked frame buffer of 32-bit pixels becomes the
// top-down BGRA rows every camera source hands out (the fourth byte of the
// system's RGB32 is padding, so it is set opaque, as V4L2 frames are).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tidemere {

// One native media type of a capture stream, as its attributes give it.
struct NativeVideoType {
  uint32_t width = 0;
  uint32_t height = 0;
  bool has_rate = false;
  uint32_t rate_numerator = 0;
  uint32_t rate_denominator = 0;
};

// Frames a second; 30 when the type names no rate or a zero denominator.
double native_type_rate(const NativeVideoType& type);

// The type nearest the recognisers' wish (camera_format_score): the lowest
// score, the first of equal ones; types without a frame size are passed
// over. -1 when none has a size.
int choose_native_type(const std::vector<NativeVideoType>& types);

// The top row of a frame in a plainly locked buffer of `length` bytes whose
// rows are `pitch` bytes apart (negative: stored bottom-up, the top row
// last). Null when the buffer is too short for the frame or a row too
// short for its pixels.
const uint8_t* frame_top_row(const uint8_t* buffer, size_t length, int width, int height, int32_t pitch);

// Copies `height` rows of `width` 4-byte pixels, starting at the top row
// and `pitch` bytes apart, into `out` as tightly packed top-down BGRA rows
// with alpha 255.
void copy_frame_rows(const uint8_t* top, int32_t pitch, int width, int height, uint8_t* out);

}  // namespace tidemere
