#include "tools/clock_gen/clock_art.h"

#include <algorithm>
#include <cmath>

#include "tools/clock_gen/face_themes.h"

namespace tidemere {
namespace {

constexpr double pi = 3.14159265358979323846;

// Coverage of a signed distance (negative inside) over about one texel.
double coverage(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

uint8_t mix(uint8_t a, uint8_t b, double t) { return uint8_t(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0))); }

// The arched plaque: a rectangle whose top is a half circle, standing on a
// wider plinth. Distances in texels.
double plaque_distance(double x, double y, double w, double plinth_top) {
  const double half = w * 0.44, cx = w / 2, arch_cy = half + 6;
  double d;
  if (y < arch_cy) {
    d = std::hypot(x - cx, y - arch_cy) - half;
  } else {
    d = std::max(std::abs(x - cx) - half, y - plinth_top);
  }
  const double plinth = std::max(std::abs(x - cx) - w * 0.48, std::max(plinth_top - y, y - (clock_face_height - 4.0)));
  return std::min(d, plinth);
}

}  // namespace

const std::array<FaceTheme, clock_face_count>& face_themes() { return clock_face_themes; }

ClockFaceInput paint_clock_face(size_t face) {
  const FaceTheme& theme = clock_face_themes[face];
  const double w = clock_face_width, h = clock_face_height;
  const double cx = w / 2, cy = w * 0.5 + 6, radius = w * 0.36;
  const double plinth_top = h - 56, frame = 14;
  ClockFaceInput out;
  out.image = {clock_face_width, clock_face_height, std::vector<uint8_t>(size_t(w) * size_t(h) * 4)};
  for (uint32_t py = 0; py < clock_face_height; ++py) {
    for (uint32_t px = 0; px < clock_face_width; ++px) {
      const double x = px + 0.5, y = py + 0.5;
      const double shape = plaque_distance(x, y, w, plinth_top);
      const double r = std::hypot(x - cx, y - cy);
      // Frame wood or stone with a soft grain, then the dial disc inside.
      const double grain = 0.5 + 0.5 * std::sin(y * 0.21 + std::sin(x * 0.05 + face) * 3.0);
      std::array<uint8_t, 3> colour;
      for (int c = 0; c < 3; ++c) colour[c] = mix(theme.frame[c], uint8_t(theme.frame[c] * 0.78), grain * 0.6);
      if (y > plinth_top)
        for (int c = 0; c < 3; ++c) colour[c] = uint8_t(colour[c] * 0.82);
      const double disc = coverage(r - radius);
      for (int c = 0; c < 3; ++c) colour[c] = mix(colour[c], theme.dial[c], disc);
      // Two rings and twelve hour marks, the quarters longer.
      double ink = coverage(std::abs(r - (radius - 3)) - 1.5) + coverage(std::abs(r - (radius * 0.18)) - 1.0);
      const double angle = std::atan2(x - cx, cy - y);
      const double hour = std::round(angle / (2 * pi / 12));
      const double along = (angle - hour * 2 * pi / 12) * r;
      const bool quarter = int(std::lround(hour)) % 3 == 0;
      const double mark_inner = radius * (quarter ? 0.74 : 0.82);
      if (r > mark_inner && r < radius - 8) ink += coverage(std::abs(along) - (quarter ? 3.5 : 2.0));
      for (int c = 0; c < 3; ++c) colour[c] = mix(colour[c], theme.marks[c], std::min(ink, 1.0));
      // A bevel: lighter towards the top-left edge of the frame.
      const double edge = std::clamp(-shape / frame, 0.0, 1.0);
      for (int c = 0; c < 3; ++c) colour[c] = mix(colour[c], 255, (1 - edge) * 0.18 * (1 - disc));
      uint8_t* p = &out.image.pixels[(size_t(py) * clock_face_width + px) * 4];
      p[0] = colour[0];
      p[1] = colour[1];
      p[2] = colour[2];
      p[3] = uint8_t(std::lround(255 * coverage(shape)));
    }
  }
  out.dial = {float(cx / w), float(cy / h), float(radius / w), float(radius / h)};
  out.carving = {float(frame / w), 0.2f, float(plinth_top / h), float(face)};
  return out;
}

PlainImage paint_bubble_relief() {
  PlainImage relief{bubble_relief_width, bubble_relief_height,
                    std::vector<uint8_t>(size_t(bubble_relief_width) * bubble_relief_height)};
  for (uint32_t y = 0; y < bubble_relief_height; ++y) {
    for (uint32_t x = 0; x < bubble_relief_width; ++x) {
      const uint32_t sprite = x / 32;
      const double u = (x % 32 + 0.5) / 16 - 1, v = (y + 0.5) / 16 - 1;
      const double r2 = u * u + v * v;
      double value = 0;
      if (r2 < 1) {
        // A thin shell: bright rim, clear middle, a highlight up and left.
        const double rim = std::pow(r2, 2.5 + 0.3 * sprite);
        const double hu = u + 0.38, hv = v + 0.42;
        const double highlight = std::exp(-(hu * hu + hv * hv) * (18.0 + 2.0 * sprite));
        value = std::clamp(0.22 + 0.7 * rim + highlight, 0.0, 1.0) * coverage((std::sqrt(r2) - 1) * 16);
      }
      relief.pixels[size_t(y) * bubble_relief_width + x] = uint8_t(std::lround(value * 255));
    }
  }
  return relief;
}

PlainImage paint_clock_etch() {
  PlainImage etch{clock_etch_width, clock_etch_height,
                  std::vector<uint8_t>(size_t(clock_etch_width) * clock_etch_height)};
  for (uint32_t y = 0; y < clock_etch_height; ++y) {
    for (uint32_t x = 0; x < clock_etch_width; ++x) {
      const uint32_t row = y / etch_cell_height, column = x / etch_cell_width;
      const double u = (x % etch_cell_width + 0.5), v = (y % etch_cell_height + 0.5);
      const double mid = etch_cell_height / 2.0;
      const uint32_t motif = clock_face_themes[row].ornament;
      double line = 1e9;
      switch (motif) {
        case 0:  // waves
          line = std::abs(v - mid - 14 * std::sin(u / 16 + column));
          break;
        case 1:  // leaf chain
          line = std::abs(std::hypot(std::fmod(u, 40) - 20, (v - mid) * 1.8) - 16);
          break;
        case 2:  // lily pads
          line = std::abs(std::hypot(std::fmod(u, 52) - 26, v - mid) - 20 + 6 * (std::fmod(u, 52) > 26));
          break;
        case 3:  // ripples
          line = std::abs(std::fmod(std::hypot(u - 128, v - mid) + column * 3, 14) - 7);
          break;
        case 4:  // scallops
          line = std::abs(std::hypot(std::fmod(u, 32) - 16, v - mid - 10) - 14);
          break;
        case 5:  // kelp strands
          line = std::abs(std::fmod(u + 10 * std::sin(v / 9), 24) - 12);
          break;
        default:  // jelly bells
          line = std::abs(std::hypot(std::fmod(u, 44) - 22, (v - mid + 8) * 1.4) - 18) + (v > mid + 14 ? 30 : 0);
          break;
      }
      const double border = std::min(v - 4, etch_cell_height - 4 - v);
      double value = coverage(line - 1.6);
      if (border < 2 && border > -1) value = std::max(value, coverage(std::abs(border) - 0.8));
      etch.pixels[size_t(y) * clock_etch_width + x] = uint8_t(std::lround(value * 255));
    }
  }
  return etch;
}

ClockPackInput make_clock_pack() {
  ClockPackInput pack;
  for (size_t f = 0; f < clock_face_count; ++f) pack.faces[f] = paint_clock_face(f);
  pack.relief = paint_bubble_relief();
  pack.etch = paint_clock_etch();
  return pack;
}

}  // namespace tidemere
