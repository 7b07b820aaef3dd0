/*
 * Plain arithmetic on numbers and on memory the caller owns. A format is picked by score and
 * returned as an index into the caller's list. For a frame, frame_top_row checks the buffer and
 * finds where reading starts; copy_frame_rows checks nothing itself, so it needs a non-null result
 * from there and the same pitch, width and height.
 */
#include "platform/windows/camera_frame.h"

#include <cstdlib>
#include <cstring>

#include "platform/camera_source.h"

namespace tidemere {

double native_type_rate(const NativeVideoType& type) {
  if (!type.has_rate || type.rate_denominator == 0) return 30.0;
  return static_cast<double>(type.rate_numerator) / type.rate_denominator;
}

int choose_native_type(const std::vector<NativeVideoType>& types) {
  int best = -1;
  double best_score = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    const NativeVideoType& t = types[i];
    if (t.width == 0 || t.height == 0) continue;
    const double score =
        camera_format_score(static_cast<int>(t.width), static_cast<int>(t.height), native_type_rate(t));
    if (best < 0 || score < best_score) {
      best = static_cast<int>(i);
      best_score = score;
    }
  }
  return best;
}

const uint8_t* frame_top_row(const uint8_t* buffer, size_t length, int width, int height, int32_t pitch) {
  if (!buffer || width < 1 || height < 1) return nullptr;
  const size_t stride = static_cast<size_t>(std::llabs(static_cast<long long>(pitch)));
  // The first test also keeps the stride above zero for the division, which is used because stride
  // times height could overflow.
  if (stride < 4 * static_cast<size_t>(width) || length / stride < static_cast<size_t>(height)) return nullptr;
  return pitch < 0 ? buffer + static_cast<size_t>(height - 1) * stride : buffer;
}

void copy_frame_rows(const uint8_t* top, int32_t pitch, int width, int height, uint8_t* out) {
  const size_t row_bytes = 4 * static_cast<size_t>(width);
  for (int y = 0; y < height; ++y) {
    // A negative pitch walks back through the buffer: at -1280, row 1 starts 1280 bytes before the
    // top row.
    const uint8_t* in = top + static_cast<std::ptrdiff_t>(y) * pitch;
    uint8_t* row = out + static_cast<size_t>(y) * row_bytes;
    std::memcpy(row, in, row_bytes);
    for (size_t x = 3; x < row_bytes; x += 4) row[x] = 255;
  }
}

}  // namespace tidemere
