#include "platform/window_icon.h"

#include <algorithm>
#include <cmath>

namespace tidemere {
namespace {

struct Colour {
  float r = 0, g = 0, b = 0, a = 0;
};

Colour mix(const Colour& a, const Colour& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Signed distance to a rounded box centred at (cx, cy), half size (hx, hy).
float rounded_box(float x, float y, float cx, float cy, float hx, float hy, float radius) {
  const float qx = std::abs(x - cx) - hx + radius;
  const float qy = std::abs(y - cy) - hy + radius;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float ellipse(float x, float y, float cx, float cy, float rx, float ry) {
  const float dx = (x - cx) / rx;
  const float dy = (y - cy) / ry;
  return dx * dx + dy * dy;
}

// The art in unit coordinates: x right, y down, both 0..1.
Colour sample(float x, float y) {
  const float tank = rounded_box(x, y, 0.5f, 0.5f, 0.44f, 0.40f, 0.14f);
  if (tank > 0) return {};
  const Colour surface{0.36f, 0.80f, 0.93f, 1};
  const Colour deep{0.02f, 0.26f, 0.52f, 1};
  Colour c = mix(surface, deep, std::clamp((y - 0.1f) / 0.8f, 0.0f, 1.0f));
  // Two soft shafts of light from the surface.
  const float shaft = std::sin((x + 0.45f * y) * 9.0f);
  if (shaft > 0.75f) c = mix(c, {0.7f, 0.93f, 1.0f, 1}, 0.18f * (1.0f - y));
  // Sand with a gentle ripple, and a pebble.
  const float sand_top = 0.76f + 0.03f * std::sin(x * 11.0f);
  if (y > sand_top) c = mix({0.96f, 0.84f, 0.58f, 1}, {0.85f, 0.68f, 0.42f, 1}, std::clamp((y - sand_top) * 6, 0.f, 1.f));
  if (ellipse(x, y, 0.80f, 0.83f, 0.07f, 0.04f) < 1) c = {0.55f, 0.52f, 0.50f, 1};
  // Bubbles: light rings.
  const float b1 = std::hypot(x - 0.80f, y - 0.34f);
  const float b2 = std::hypot(x - 0.86f, y - 0.20f);
  if (std::abs(b1 - 0.045f) < 0.013f || std::abs(b2 - 0.03f) < 0.011f) c = mix(c, {1, 1, 1, 1}, 0.8f);
  // The fish: tail, body, a white stripe, the eye.
  const float tail_x = 0.27f - x;
  if (tail_x > 0 && tail_x < 0.13f && std::abs(y - 0.5f) < tail_x * 1.05f) c = {0.96f, 0.40f, 0.08f, 1};
  const float body = ellipse(x, y, 0.49f, 0.5f, 0.25f, 0.15f);
  if (body < 1) {
    c = mix({1.0f, 0.62f, 0.18f, 1}, {0.93f, 0.36f, 0.06f, 1}, std::clamp((y - 0.38f) / 0.26f, 0.0f, 1.0f));
    if (std::abs(x - 0.50f - 0.05f * (y - 0.5f)) < 0.035f) c = {1, 0.98f, 0.94f, 1};
    if (body > 0.82f) c = mix(c, {0.45f, 0.14f, 0.02f, 1}, 0.6f);
  }
  if (std::hypot(x - 0.64f, y - 0.46f) < 0.035f) c = {0.08f, 0.06f, 0.05f, 1};
  // The glass rim.
  if (tank > -0.025f) c = mix(c, {0.85f, 0.97f, 1.0f, 1}, 0.7f);
  return c;
}

uint32_t pack(const Colour& c, float coverage) {
  auto channel = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return channel(coverage) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

}  // namespace

std::vector<uint32_t> window_icon_pixels(int size) {
  if (size <= 0) return {};
  // Four by four samples a pixel keep the small sizes smooth.
  constexpr int grid = 4;
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Colour sum;
      for (int sy = 0; sy < grid; ++sy) {
        for (int sx = 0; sx < grid; ++sx) {
          const Colour s = sample((px + (sx + 0.5f) / grid) / size, (py + (sy + 0.5f) / grid) / size);
          sum = {sum.r + s.r * s.a, sum.g + s.g * s.a, sum.b + s.b * s.a, sum.a + s.a};
        }
      }
      const float coverage = sum.a / (grid * grid);
      const Colour c = sum.a > 0 ? Colour{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, 1} : Colour{};
      pixels[static_cast<size_t>(py * size + px)] = pack(c, coverage);
    }
  }
  return pixels;
}

}  // namespace tidemere
