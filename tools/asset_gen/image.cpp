/*
 * Stores images as one flat array of four floats per texel and offers the filters that work on
 * them. The blur and the colour bleed rewrite an image in place, while sampling and the 8-bit
 * conversion only read it. Nothing here limits values to 0..1 until to_rgba8, so intermediate
 * results may overshoot.
 */
#include "tools/asset_gen/image.h"

#include <algorithm>
#include <cmath>

namespace tidemere::asset_gen {

Image::Image(int w, int h, Vec4 fill) : width(w), height(h), texels(static_cast<size_t>(w) * h * 4) {
  for (size_t i = 0; i < texels.size(); i += 4) {
    texels[i] = fill.x;
    texels[i + 1] = fill.y;
    texels[i + 2] = fill.z;
    texels[i + 3] = fill.w;
  }
}

// Neither set nor get checks its coordinates, so x must lie in 0..width-1 and y in 0..height-1.
void Image::set(int x, int y, Vec4 c) {
  float* p = at(x, y);
  p[0] = c.x;
  p[1] = c.y;
  p[2] = c.z;
  p[3] = c.w;
}

Vec4 Image::get(int x, int y) const {
  const float* p = at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

namespace {
// The % operator keeps the sign of v, so -1 % 8 is -1 and needs n added to become 7. n must be
// above zero.
int wrap_index(int v, int n) {
  const int r = v % n;
  return r < 0 ? r + n : r;
}
}  // namespace

Vec4 sample_wrap(const Image& image, float x, float y) {
  // Texel centres sit at half coordinates: x = 0.5 gives fx 0 and tx 0, which is exactly column 0,
  // while x = 0 gives fx -1 and tx 0.5, an even blend of the last and first columns.
  const float fx = std::floor(x - 0.5f), fy = std::floor(y - 0.5f);
  const float tx = x - 0.5f - fx, ty = y - 0.5f - fy;
  const int x0 = wrap_index(static_cast<int>(fx), image.width), x1 = wrap_index(x0 + 1, image.width);
  const int y0 = wrap_index(static_cast<int>(fy), image.height), y1 = wrap_index(y0 + 1, image.height);
  Vec4 r;
  // Indexing from r.x relies on Vec4 holding x, y, z and w as four adjacent floats.
  float* out = &r.x;
  for (int c = 0; c < 4; ++c) {
    const float a = image.at(x0, y0)[c] + (image.at(x1, y0)[c] - image.at(x0, y0)[c]) * tx;
    const float b = image.at(x0, y1)[c] + (image.at(x1, y1)[c] - image.at(x0, y1)[c]) * tx;
    out[c] = a + (b - a) * ty;
  }
  return r;
}

void blur(Image& image, float sigma, bool wrap) {
  if (sigma <= 0) return;
  // Cuts the kernel at 2.5 sigma but keeps at least one neighbour: sigma 1 gives radius 3 and 7
  // weights.
  const int radius = std::max(1, static_cast<int>(std::ceil(sigma * 2.5f)));
  std::vector<float> kernel(2 * radius + 1);
  float sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[i + radius] = std::exp(-0.5f * static_cast<float>(i * i) / (sigma * sigma));
    sum += kernel[i + radius];
  }
  // Weights that sum to 1 leave a flat image unchanged and make up for the cut-off tails.
  for (float& k : kernel) k /= sum;
  const int w = image.width, h = image.height;
  std::vector<float> tmp(image.texels.size());
  auto index = [&](int v, int n) { return wrap ? wrap_index(v, n) : std::clamp(v, 0, n - 1); };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int i = -radius; i <= radius; ++i) {
        const float* p = image.at(index(x + i, w), y);
        const float k = kernel[i + radius];
        for (int c = 0; c < 4; ++c) acc[c] += p[c] * k;
      }
      for (int c = 0; c < 4; ++c) tmp[(static_cast<size_t>(y) * w + x) * 4 + c] = acc[c];
    }
  }
  // The second pass reads only tmp, so writing back into image cannot disturb neighbours still to
  // be summed.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int i = -radius; i <= radius; ++i) {
        const float* p = &tmp[(static_cast<size_t>(index(y + i, h)) * w + x) * 4];
        const float k = kernel[i + radius];
        for (int c = 0; c < 4; ++c) acc[c] += p[c] * k;
      }
      float* o = image.at(x, y);
      for (int c = 0; c < 4; ++c) o[c] = acc[c];
    }
  }
}

void bleed_colour(Image& image, int passes) {
  const int w = image.width, h = image.height;
  std::vector<uint8_t> filled(static_cast<size_t>(w) * h);
  // The threshold lies just above 1/255 (about 0.0039), so texels with that little coverage are
  // also recoloured.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) filled[static_cast<size_t>(y) * w + x] = image.at(x, y)[3] > 0.004f;
  for (int pass = 0; pass < passes; ++pass) {
    // New texels are marked in next, not filled, so they become sources only in the following
    // pass. Colour thus spreads one texel per pass in all eight directions, whatever the scan
    // order.
    std::vector<uint8_t> next = filled;
    bool changed = false;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (filled[static_cast<size_t>(y) * w + x]) continue;
        float acc[3] = {0, 0, 0};
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int sx = x + dx, sy = y + dy;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h || !filled[static_cast<size_t>(sy) * w + sx]) continue;
            const float* p = image.at(sx, sy);
            for (int c = 0; c < 3; ++c) acc[c] += p[c];
            ++n;
          }
        }
        if (n == 0) continue;
        // Alpha stays as it was, so the cut-out shape does not change.
        float* o = image.at(x, y);
        for (int c = 0; c < 3; ++c) o[c] = acc[c] / static_cast<float>(n);
        next[static_cast<size_t>(y) * w + x] = 1;
        changed = true;
      }
    }
    filled.swap(next);
    if (!changed) break;
  }
}

std::vector<uint8_t> to_rgba8(const Image& image) {
  std::vector<uint8_t> out(image.texels.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const float v = std::clamp(image.texels[i], 0.0f, 1.0f);
    // Rounds to the nearest step, so 0.5 becomes 127.5 and is stored as 128.
    out[i] = static_cast<uint8_t>(std::lround(v * 255.0f));
  }
  return out;
}

Vec3 hex_colour(uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 255u) / 255.0f, static_cast<float>((rgb >> 8) & 255u) / 255.0f,
          static_cast<float>(rgb & 255u) / 255.0f};
}
Vec4 with_alpha(Vec3 c, float a) { return {c.x, c.y, c.z, a}; }
Vec3 mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

}  // namespace tidemere::asset_gen
