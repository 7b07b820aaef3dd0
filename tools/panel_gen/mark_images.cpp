#include "tools/panel_gen/mark_images.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tidemere {
namespace {

// 8 x 8 samples per pixel: edges come out as smooth as the text beside them.
constexpr int samples = 8;

CoverageImage rasterise(int width, int height, const std::function<bool(double, double)>& inside) {
  CoverageImage image = blank_coverage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int hits = 0;
      for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx)
          if (inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples)) ++hits;
      image.at(x, y) = static_cast<uint8_t>((hits * 255 + samples * samples / 2) / (samples * samples));
    }
  }
  return image;
}

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

CoverageImage draw_title_mark() {
  return rasterise(56, 56, [](double x, double y) {
    // Body: an ellipse with a slightly fuller front.
    const double bx = (x - 24.0) / (x < 24.0 ? 18.0 : 17.0);
    const double by = (y - 28.0) / 12.5;
    const bool body = bx * bx + by * by <= 1.0;
    // Tail: a forked fan behind the body.
    const double tx = x - 38.0;
    const double spread = 3.0 + tx * 0.78;
    const double notch = tx > 8.0 ? (tx - 8.0) * 0.9 : 0.0;
    const double ty = std::abs(y - 28.0);
    const bool tail = tx >= 0.0 && x <= 53.0 && ty <= spread && ty >= notch;
    // Eye and gill line are cut out of the body.
    const bool eye = std::hypot(x - 14.0, y - 25.5) <= 2.7;
    const bool gill = std::abs(std::hypot(x - 4.0, y - 28.0) - 16.0) <= 0.9 && std::abs(y - 28.0) <= 7.0;
    // A bubble rising ahead of the fish.
    const bool bubble = std::abs(std::hypot(x - 9.0, y - 8.0) - 3.6) <= 1.1;
    return ((body || tail) && !eye && !gill) || bubble;
  });
}

CoverageImage draw_list_chevron() {
  return rasterise(20, 14, [](double x, double y) {
    const double d = std::min(segment_distance(x, y, 4.0, 4.5, 10.0, 10.0), segment_distance(x, y, 10.0, 10.0, 16.0, 4.5));
    return d <= 1.4;
  });
}

}  // namespace tidemere
