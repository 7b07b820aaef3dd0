#include "tools/habitat_gen/fish_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/habitat_gen/shapes.h"

namespace tidemere::habitat_gen {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float tail_base = 0.16f;  // the tail fin takes the last 16 % of the length
constexpr float box_half = 0.6f;    // the texture covers x -0.5..0.5, y -0.6..0.6

// Half-height of the body at t (0 = tail tip, 1 = nose); 0 outside the body.
float body_half_height(const FishStyle& f, float t) {
  const float s = (t - tail_base) / (1 - tail_base);
  if (s < -0.06f || s > 1) return 0;
  const float peduncle = 0.24f * f.depth;
  if (s < 0) return peduncle * std::sqrt(std::max(0.0f, 1 - (s / -0.06f) * (s / -0.06f)));
  if (s < f.hump) return peduncle + (f.depth - peduncle) * std::pow(std::sin(0.5f * pi * s / f.hump), 1.3f);
  const float e = (s - f.hump) / (1 - f.hump);
  return f.depth * std::sqrt(std::max(0.0f, 1 - e * e * e * e * 0.15f - e * e * 0.85f));
}

// The body centre line bends slightly, the belly fuller than the back.
float centre_line(const FishStyle& f, float t) { return -0.12f * f.depth * std::sin(pi * t); }

float flex(float t) {
  const float w = std::clamp((0.62f - t) / 0.62f, 0.0f, 1.0f);
  return std::pow(w, 1.4f);
}

// Height share of a median fin along its base; with sweep 0 the peak sits
// forward, with sweep 1 the fin rises to a trailing point near its end.
float fin_profile(float t, float start, float end, float sweep) {
  if (t < start || t > end) return 0;
  const float s = (t - start) / (end - start);
  return std::sin(pi * std::pow(s, 0.7f + 2.6f * sweep));
}

Rgba paint_fish(const FishStyle& f, float u, float v) {
  const float x = u - 0.5f, y = box_half - 2 * box_half * v;
  const float t = x + 0.5f;
  const float h = body_half_height(f, t), yc = centre_line(f, t);
  const Rgba fin = hex(f.fin, f.fin_alpha);
  if (h > 0 && std::fabs(y - yc) < h) {
    const float across = (y - yc) / h;  // -1 belly .. 1 back
    Rgba c = mix(hex(f.belly), hex(f.back), smoothstep(-0.5f, 0.6f, across));
    const float grain = fbm(u * 40, v * 40, f.seed, 3);
    // Scales: a fine diamond lattice that catches the light.
    const float lattice = 0.5f + 0.5f * std::sin(u * 160) * std::sin(v * 160 + u * 80);
    c = shade(c, 0.9f + 0.12f * grain + 0.06f * lattice);
    switch (f.pattern) {
      case FishPattern::Bars: {
        const float bar = std::sin((t - 0.18f) * pi * float(f.marks) * 1.2f);
        if (bar > 0.55f && t > 0.2f && t < 0.85f) c = mix(c, hex(f.mark), 0.85f);
        break;
      }
      case FishPattern::Band:
        if (std::fabs(across - 0.05f) < 0.22f && t > 0.18f && t < 0.9f)
          c = mix(c, hex(f.mark), 0.9f * smoothstep(0.22f, 0.1f, std::fabs(across - 0.05f)));
        break;
      case FishPattern::Spots:
        if (value_noise(u * 26, v * 26, f.seed + 7) > 0.72f && across > -0.5f) c = mix(c, hex(f.mark), 0.8f);
        break;
      case FishPattern::Sheen:
        c = mix(c, hex(f.mark), 0.45f * smoothstep(0.5f, 0.0f, std::fabs(across - 0.1f)));
        break;
      case FishPattern::Plain:
        break;
    }
    // The gill cover's rear edge sweeps back toward the throat and nape in a
    // soft curve, the plate ahead of it a little darker.
    const float edge = 0.8f - 0.06f * across * across + 0.012f * across;
    const float fade = smoothstep(0.85f, 0.55f, std::fabs(across));
    c = shade(c, 1 - 0.28f * fade * smoothstep(0.007f, 0.002f, std::fabs(t - edge)));
    c = shade(c, 1 - 0.06f * fade * smoothstep(edge - 0.004f, edge + 0.004f, t));
    const float ex = t - 0.9f, ey = y - (yc + 0.28f * h);
    const float eye = std::sqrt(ex * ex + ey * ey), eye_r = 0.028f + 0.06f * f.depth;
    if (eye < eye_r) {
      c = eye < eye_r * 0.6f ? hex(0x080808) : hex(0xe8d890);
      if (std::hypot(ex - eye_r * 0.25f, ey - eye_r * 0.25f) < eye_r * 0.18f) c = hex(0xffffff);
    }
    // Pectoral fin over the flank.
    const float px = (t - 0.7f) / 0.1f, py = (y - yc + 0.2f * h) / (0.35f * h);
    if (px < 0 && px > -1 && std::fabs(py + 0.3f * px) < 0.5f * (1 + px)) c = mix(c, fin, 0.5f);
    c.a = 1;
    return c;
  }
  // Fins: the tail, the dorsal and anal fins, with rays.
  float base = 0;
  if (t < tail_base + 0.02f && t > 0) {
    const float s = (tail_base + 0.02f - t) / (tail_base + 0.02f);  // 0 at the peduncle, 1 at the tip
    const float span = 0.24f * f.depth + (f.tail_span - 0.24f * f.depth) * std::pow(s, 0.8f);
    const float dy = std::fabs(y - centre_line(f, t));
    // The trailing edge: straight or rounded, cut back in the middle when forked.
    const float edge = 1 - f.fork * 0.55f * (1 - std::min(dy / f.tail_span, 1.0f)) -
                       (f.fork < 0.2f ? 0.3f * std::pow(dy / f.tail_span, 2.0f) : 0.0f);
    if (dy < span && s < edge) {
      const float rays = 0.5f + 0.5f * std::sin(std::atan2(y - centre_line(f, t), s + 0.05f) * 40);
      Rgba c = shade(fin, 0.85f + 0.2f * rays);
      c.a = f.fin_alpha * (0.8f + 0.2f * smoothstep(span, span * 0.6f, dy));
      return c;
    }
  }
  // Bars run on into the tall fins, as on an angelfish.
  auto barred = [&](Rgba c) {
    if (f.pattern == FishPattern::Bars && std::sin((t - 0.18f) * pi * float(f.marks) * 1.2f) > 0.55f && t > 0.2f)
      c = mix(c, hex(f.mark, c.a), 0.7f);
    return c;
  };
  const float dorsal = fin_profile(t, f.dorsal_start, f.dorsal_end, f.sweep) * f.dorsal_height;
  if (dorsal > 0) {
    base = yc + h;
    if (y > base - 0.01f && y < base + dorsal) {
      Rgba c = shade(fin, 0.85f + 0.2f * (0.5f + 0.5f * std::sin(t * 260)));
      c.a = f.fin_alpha;
      return barred(c);
    }
  }
  const float anal = fin_profile(t, f.anal_start, f.anal_end, f.sweep) * f.anal_height;
  if (anal > 0) {
    base = yc - h;
    if (y < base + 0.01f && y > base - anal) {
      Rgba c = shade(fin, 0.85f + 0.2f * (0.5f + 0.5f * std::sin(t * 260)));
      c.a = f.fin_alpha;
      return barred(c);
    }
  }
  Rgba none = fin;
  none.a = 0;
  return none;
}

}  // namespace

Model fish_model(uint32_t kind, const FishStyle& f) {
  Model model;
  model.kind = kind;
  const float t0 = tail_base - 0.06f * (1 - tail_base);
  // Tessellated for close-ups (a school seen small draws coarser lists);
  // the vertex stage's rounded normals hide the facets.
  model.mesh = surface(26, 14, [&](float s, float a) {
    const float t = t0 + (1 - t0) * s;
    const float h = body_half_height(f, std::min(t, 0.9999f)), angle = 2 * pi * a;
    const V3 p{t - 0.5f, centre_line(f, t) + h * std::cos(angle), -h * f.thickness * std::sin(angle)};
    return SurfacePoint{p, 0, 0, flex(t)};
  });
  // The fin sheet only spans the fins, so the model's height is the fish's.
  const float top = std::min(box_half, std::max(0.9f * f.depth + f.dorsal_height, f.tail_span) + 0.01f);
  const float bottom = std::min(box_half, std::max(1.15f * f.depth + f.anal_height, f.tail_span) + 0.01f);
  Mesh fins = front_sheet(-0.5f, -bottom, 1.0f, top + bottom, 14, 6, [](float x, float) { return flex(x + 0.5f); });
  make_double_sided(fins);
  append(model.mesh, fins);
  project_front(model.mesh, -0.5f, box_half, 1.0f, 2 * box_half);

  model.image = paint(256, 304, [&](float u, float v) { return paint_fish(f, u, v); });
  return model;
}

}  // namespace tidemere::habitat_gen
