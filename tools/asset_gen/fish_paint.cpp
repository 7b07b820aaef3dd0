#include "tools/asset_gen/fish_paint.h"

#include <cmath>

#include "tools/asset_gen/noise.h"
#include "tools/asset_gen/raster.h"

namespace tidemere::asset_gen {

namespace {

struct Paint {
  Vec3 colour;
  float gloss = 0.35f;
  float iridescence = 0;
  float translucency = 0.1f;
};

// A soft band of half-width w around centre c.
float band(float v, float c, float w, float soft = 0.016f) { return 1.0f - smoothstepf(w - soft, w + soft, std::fabs(v - c)); }

struct BodyPoint {
  float x = 0, y = 0;
  float xn = 0;  // 0 at the snout, 1 at the tail stalk
  float yn = 0;  // -1 belly outline, +1 back outline
};

Paint paint_body_point(const FishSpecies& sp, const BodyPoint& p) {
  Paint out;
  const float belly = smooth01(-p.yn * 1.2f);
  const float back = smooth01(p.yn * 1.2f);
  switch (sp.pattern) {
    case FishPattern::Clownfish: {
      Vec3 c = mix(hex_colour(0xf0690e), hex_colour(0xf79a3c), belly * 0.6f);
      c = mix(c, hex_colour(0xd2520a), back * 0.35f);
      // Three white bands: behind the eye, mid-body (bulging forward up
      // top) and at the tail stalk, each edged in black.
      const float b1 = 0.25f - 0.05f * p.yn * p.yn, b2 = 0.52f - 0.07f * p.yn, b3 = 0.9f;
      // Bands narrow toward the back and belly, so their ends are round.
      const float taper = 1 - 0.45f * std::pow(std::fabs(p.yn), 5.0f);
      const float w1 = 0.055f * taper, w2 = (0.06f + 0.02f * p.yn) * taper, w3 = 0.04f * taper;
      const float white = std::max({band(p.xn, b1, w1), band(p.xn, b2, w2), band(p.xn, b3, w3)});
      const float edge = std::max({band(p.xn, b1, w1 + 0.016f), band(p.xn, b2, w2 + 0.016f), band(p.xn, b3, w3 + 0.014f)});
      c = mix(c, hex_colour(0x161210), edge * (1 - white));
      c = mix(c, hex_colour(0xf8f6f0), white);
      out.colour = c;
      out.gloss = 0.45f;
      out.translucency = 0.08f;
      break;
    }
    case FishPattern::BlueTang: {
      Vec3 c = mix(hex_colour(0x1d4fd6), hex_colour(0x3d7ff0), belly * 0.5f);
      // The black "palette": a band from the eye along the back to the
      // stalk, with a loop that encloses a blue patch on the flank.
      const float line = 0.42f - 0.36f * p.xn;
      float black = p.xn > 0.16f ? band(p.yn, line, 0.17f + 0.05f * p.xn, 0.04f) * smoothstepf(0.14f, 0.22f, p.xn) : 0;
      const float loop_x = (p.xn - 0.63f) / 0.22f, loop_y = (p.yn + 0.05f) / 0.36f;
      const float loop = loop_x * loop_x + loop_y * loop_y;
      black = std::max(black, (1 - smoothstepf(0.9f, 1.05f, loop)) * smoothstepf(0.35f, 0.55f, loop));
      c = mix(c, hex_colour(0x0b0d1c), black);
      // Yellow toward the tail stalk.
      const float yellow = smoothstepf(0.86f, 0.95f, p.xn) * (1 - band(p.yn, 0, 0.9f, 0.2f) * 0.3f);
      c = mix(c, hex_colour(0xf6d21c), yellow);
      out.colour = c;
      out.gloss = 0.55f;
      out.iridescence = 0.25f * (1 - black);
      break;
    }
    case FishPattern::MoorishIdol: {
      Vec3 c = mix(hex_colour(0xf2ecd6), hex_colour(0xfbf8ee), belly);
      const float taper = 1 - 0.3f * std::pow(std::fabs(p.yn), 5.0f);
      const float front = band(p.xn, 0.33f - 0.03f * p.yn, 0.085f * taper, 0.014f);
      const float rear = band(p.xn, 0.7f + 0.04f * p.yn, 0.085f * taper, 0.014f);
      // Yellow wash on the rear back and an orange saddle on the snout.
      c = mix(c, hex_colour(0xf5cf2e), smoothstepf(0.76f, 0.84f, p.xn) * smoothstepf(-0.4f, 0.2f, p.yn) * 0.9f);
      c = mix(c, hex_colour(0xee8a2a), band(p.xn, 0.12f, 0.05f, 0.02f) * smoothstepf(0.1f, 0.6f, p.yn));
      c = mix(c, hex_colour(0x101012), std::max(front, rear));
      c = mix(c, hex_colour(0xfbf8ee), band(p.xn, 0.52f, 0.012f, 0.006f) * 0.7f);
      out.colour = c;
      out.gloss = 0.4f;
      break;
    }
    case FishPattern::CleanerWrasse: {
      // Pale front, electric blue toward the tail, a black stripe from the
      // snout through the eye that widens backward.
      Vec3 c = mix(hex_colour(0xf4eec2), hex_colour(0x2f7fe6), smoothstepf(0.25f, 0.8f, p.xn) * (0.55f + 0.45f * back));
      c = mix(c, hex_colour(0xf7f7f2), belly * 0.8f);
      const float stripe = band(p.yn, 0.05f - 0.05f * p.xn, 0.12f + 0.3f * p.xn, 0.05f);
      c = mix(c, hex_colour(0x0c0d18), stripe);
      out.colour = c;
      out.gloss = 0.5f;
      out.iridescence = 0.3f * (1 - stripe);
      break;
    }
    case FishPattern::Chromis: {
      Vec3 c = mix(hex_colour(0x56cbbd), hex_colour(0x3aa3c6), back);
      c = mix(c, hex_colour(0xa6eadc), belly * 0.7f);
      out.colour = c;
      out.gloss = 0.6f;
      out.iridescence = 0.85f;
      out.translucency = 0.16f;
      break;
    }
    case FishPattern::RoyalGramma: {
      const float split = 0.5f + 0.12f * p.yn;
      Vec3 c = mix(hex_colour(0x9b27c2), hex_colour(0xf6c41b), smoothstepf(split - 0.12f, split + 0.12f, p.xn));
      c = mix(c, hex_colour(0xc35ad8), belly * 0.25f * (1 - p.xn));
      // The dark line through the eye.
      const float line = band(p.yn, 0.25f - 1.6f * (p.xn - 0.12f), 0.05f, 0.02f) * (1 - smoothstepf(0.12f, 0.2f, p.xn));
      c = mix(c, hex_colour(0x1a0f22), line * 0.9f);
      out.colour = c;
      out.gloss = 0.45f;
      out.iridescence = 0.15f;
      break;
    }
  }
  return out;
}

Paint paint_fin_point(const FishSpecies& sp, FinId id, float s, float t, float xn, float& alpha) {
  Paint out;
  const int rays = id == FinId::Caudal ? 18 : (id == FinId::Pectoral || id == FinId::Pelvic ? 9 : 16);
  const float ray_phase = s * static_cast<float>(rays);
  const float ray = 1.0f - smooth01(std::fabs(ray_phase - std::floor(ray_phase) - 0.5f) * 5.0f);
  alpha = 0.5f + 0.35f * ray;
  Vec3 c{1, 1, 1};
  const float margin = smoothstepf(0.78f, 0.86f, t);
  switch (sp.pattern) {
    case FishPattern::Clownfish:
      c = hex_colour(0xf2740f);
      if (id == FinId::Dorsal || id == FinId::Anal || id == FinId::Caudal) c = mix(c, hex_colour(0x141010), margin);
      c = mix(c, hex_colour(0xf6f2ea), smoothstepf(0.93f, 0.97f, t) * 0.9f);
      if (id == FinId::Dorsal && std::fabs(xn - 0.52f) < 0.06f) c = mix(c, hex_colour(0xf6f2ea), 0.8f * (1 - margin));
      // Clownfish fins are fleshy and nearly opaque.
      alpha = 0.78f + 0.2f * ray;
      break;
    case FishPattern::BlueTang:
      if (id == FinId::Caudal) {
        c = mix(hex_colour(0xf5d01e), hex_colour(0x0d0f1d), std::max(smoothstepf(0.82f, 0.9f, std::fabs(s * 2 - 1)), 0.0f));
        c = mix(c, hex_colour(0x0d0f1d), smoothstepf(0.9f, 0.97f, t) * 0.7f);
      } else if (id == FinId::Pectoral || id == FinId::Pelvic) {
        c = mix(hex_colour(0x3f6fe0), hex_colour(0xf0d23a), t);
      } else {
        c = mix(hex_colour(0x2150d2), hex_colour(0x0a0c18), band(t, 0.86f, 0.06f, 0.03f));
        c = mix(c, hex_colour(0x6fb5ff), smoothstepf(0.94f, 0.99f, t));
      }
      break;
    case FishPattern::MoorishIdol:
      if (id == FinId::Dorsal || id == FinId::Anal) {
        c = hex_colour(0xf3eedc);
        c = mix(c, hex_colour(0xf5cf2e), smoothstepf(0.72f, 0.8f, xn));
        c = mix(c, hex_colour(0x101012), band(xn, 0.7f, 0.09f, 0.01f) + band(xn, 0.33f, 0.085f, 0.01f) * (1 - t));
        if (id == FinId::Dorsal) alpha = std::max(alpha, 0.8f * (1 - smoothstepf(0.0f, 0.25f, s)));
      } else if (id == FinId::Caudal) {
        c = mix(hex_colour(0x121214), hex_colour(0xf7f3e6), smoothstepf(0.84f, 0.9f, t));
      } else {
        c = hex_colour(0xf0e9d4);
        alpha *= 0.6f;
      }
      break;
    case FishPattern::CleanerWrasse:
      if (id == FinId::Caudal) {
        c = mix(hex_colour(0x2f7fe6), hex_colour(0x0c0d18), band(s, 0.5f, 0.17f, 0.05f));
      } else if (id == FinId::Dorsal || id == FinId::Anal) {
        c = mix(hex_colour(0x3585ea), hex_colour(0x10121e), band(t, 0.45f, 0.2f, 0.08f));
      } else {
        c = hex_colour(0xe6eef0);
        alpha *= 0.55f;
      }
      break;
    case FishPattern::Chromis:
      c = mix(hex_colour(0x5fcfc2), hex_colour(0x2f86b6), t * 0.7f);
      alpha *= 0.8f;
      out.iridescence = 0.5f;
      break;
    case FishPattern::RoyalGramma:
      c = mix(hex_colour(0xa12fc6), hex_colour(0xf4c21d), smoothstepf(0.42f, 0.62f, xn));
      if (id == FinId::Dorsal) {
        const float spot = band(s, 0.07f, 0.07f, 0.03f) * band(t, 0.4f, 0.3f, 0.1f);
        c = mix(c, hex_colour(0x0a0810), spot);
        alpha = std::max(alpha, 0.9f * spot);
      }
      if (id == FinId::Caudal) c = hex_colour(0xf4c21d);
      if (id == FinId::Pectoral) alpha *= 0.6f;
      break;
  }
  // Paired fins are mostly clear membrane, fading out toward their outer
  // rays and into the flank at the hinge, so no hard outline shows.
  if (id == FinId::Pectoral || id == FinId::Pelvic)
    alpha *= 0.62f * smoothstepf(0.0f, 0.18f, s) * (1.0f - smoothstepf(0.82f, 1.0f, s)) * smoothstepf(0.0f, 0.15f, t);
  // Soft, slightly ragged free edge.
  const float ragged = 0.035f * gradient_noise2(s * 23.0f, static_cast<float>(id) * 5.0f, 808);
  alpha *= 1.0f - smoothstepf(0.9f + ragged, 1.0f + ragged, t + 0.03f);
  out.colour = c;
  out.gloss = 0.3f + 0.25f * ray;
  out.translucency = 0.55f + 0.35f * (1 - ray);
  return out;
}

// Overlapping scales on a staggered lattice (sx along the body toward the
// snout, sy up, in scale units). Each scale is a disc anchored at its front;
// where discs overlap the one nearer the snout lies on top, so the visible
// edges are arcs bowing toward the tail. Returns the groove strength (1 on
// an edge) and the position inside the visible scale in *inside (0 centre).
float scale_groove(float sx, float sy, float* inside, float* tone) {
  constexpr float radius = 0.78f;
  const int row0 = static_cast<int>(std::floor(sy));
  float best_x = -1e9f, best_d = 1.0f;
  for (int dy = -1; dy <= 1; ++dy) {
    const int row = row0 + dy;
    const float off = (row & 1) ? 0.5f : 0.0f;
    const int col0 = static_cast<int>(std::floor(sx - off));
    for (int dx = -1; dx <= 1; ++dx) {
      const float cx = static_cast<float>(col0 + dx) + off + 0.5f, cy = static_cast<float>(row) + 0.5f;
      const float ex = sx - cx, ey = (sy - cy) * 1.1f;
      const float d = std::sqrt(ex * ex + ey * ey) / radius;
      if (d < 1.0f && cx > best_x) {
        best_x = cx;
        best_d = d;
        *tone = cell_random(col0 + dx, row, 0, 4711);
      }
    }
  }
  *inside = best_d;
  return smoothstepf(0.8f, 0.97f, best_d);
}

}  // namespace

FishSkin paint_fish(const FishSpecies& sp, const FishModel& m) {
  FishSkin skin;
  constexpr int bw = 512, bh = 256;
  skin.body_pigment = Image(bw, bh);
  skin.body_response = Image(bw, bh);
  const SideProjection& bp = m.body_uv;
  const float scale_size = 0.0036f;
  for (int y = 0; y < bh; ++y) {
    for (int x = 0; x < bw; ++x) {
      BodyPoint p;
      p.x = bp.x_min + (static_cast<float>(x) + 0.5f) / bw * (bp.x_max - bp.x_min);
      p.y = bp.y_max - (static_cast<float>(y) + 0.5f) / bh * (bp.y_max - bp.y_min);
      const BodySection s = body_section(sp, p.x);
      const float axis_y = p.y - snout_drop(sp, p.x);
      p.xn = saturate((sp.snout_x - p.x) / (sp.snout_x - sp.stalk_x));
      p.yn = clampf(axis_y >= 0 ? axis_y / s.top : axis_y / s.bottom, -1, 1);
      // Markings have feathered, slightly wandering edges, as pigment does.
      BodyPoint marked = p;
      marked.xn += 0.028f * (fbm2(p.x * 520, p.y * 520, 91 + sp.mesh_kind, 3) - 0.5f);
      marked.yn += 0.09f * (fbm2(p.x * 430 + 17, p.y * 430, 57 + sp.mesh_kind, 3) - 0.5f);
      Paint paint = paint_body_point(sp, marked);
      // Scales: staggered cells, smaller toward head and belly; none on the head.
      float inside = 0, tone = 0.5f;
      const float groove = scale_groove(p.x / scale_size, p.y / (scale_size * 0.85f), &inside, &tone);
      const float scale_mask = smoothstepf(0.12f, 0.2f, p.xn);
      const float sheen = 1.0f + (0.04f * (0.5f - inside) + 0.05f * (tone - 0.5f)) * scale_mask;
      Vec3 c = paint.colour * (1.0f - 0.045f * groove * scale_mask) * sheen;
      // Countershading: a little darker on the back, lighter on the belly.
      c = c * (1.0f - 0.08f * smooth01(p.yn)) + Vec3{0.04f, 0.04f, 0.04f} * smooth01(-p.yn);
      // The gill cover: a bony plate whose rear edge sweeps back in a curve
      // from the throat to the nape, a fine dark seam with a pale lip
      // behind it, the plate itself a shade darker and smoother.
      const float edge = 0.17f + 0.09f * p.yn * p.yn + 0.025f * p.yn;
      const float fade = 1 - smoothstepf(0.7f, 0.95f, std::fabs(p.yn));
      const float gill = band(p.xn, edge, 0.004f, 0.006f) * fade;
      const float lip = band(p.xn, edge + 0.012f, 0.004f, 0.006f) * fade;
      const float cover = (1 - smoothstepf(edge - 0.01f, edge, p.xn)) * fade;
      c = c * (1.0f - 0.2f * gill - 0.05f * cover) + Vec3{0.05f, 0.05f, 0.05f} * lip;
      skin.body_pigment.set(x, y, with_alpha(c, 1));
      skin.body_response.set(x, y, {paint.gloss, 1.0f - 0.35f * groove * scale_mask - 0.3f * gill,
                                    paint.iridescence * (0.7f + 0.3f * scale_mask), paint.translucency});
    }
  }

  constexpr int fw = 512, fh = 256;
  skin.fin_pigment = Image(fw, fh, {0, 0, 0, 0});
  skin.fin_response = Image(fw, fh, {0.3f, 1, 0, 0.8f});
  const SideProjection& fp = m.fin_uv;
  const Mesh& fins = m.fins;
  for (size_t t = 0; t + 2 < fins.indices.size(); t += 3) {
    const uint32_t ia = fins.indices[t], ib = fins.indices[t + 1], ic = fins.indices[t + 2];
    const Vec2 a{fins.vertices[ia].uv.x * fw, fins.vertices[ia].uv.y * fh};
    const Vec2 b{fins.vertices[ib].uv.x * fw, fins.vertices[ib].uv.y * fh};
    const Vec2 c{fins.vertices[ic].uv.x * fw, fins.vertices[ic].uv.y * fh};
    const Vec3 pa = m.fin_paint[ia], pb = m.fin_paint[ib], pc = m.fin_paint[ic];
    rasterise_triangle(a, b, c, fw, fh, [&](int x, int y, float w0, float w1, float w2) {
      const float s = pa.x * w0 + pb.x * w1 + pc.x * w2;
      const float tt = pa.y * w0 + pb.y * w1 + pc.y * w2;
      const FinId id = static_cast<FinId>(static_cast<int>(pa.z + 0.5f));
      float xn = 0.5f;
      if (id == FinId::Dorsal || id == FinId::Anal || id == FinId::Caudal) {
        const float px = fp.x_min + (static_cast<float>(x) + 0.5f) / (fw * fp.u_span) * (fp.x_max - fp.x_min);
        xn = saturate((sp.snout_x - px) / (sp.snout_x - sp.stalk_x));
      }
      float alpha = 1;
      const Paint paint = paint_fin_point(sp, id, s, tt, xn, alpha);
      skin.fin_pigment.set(x, y, with_alpha(paint.colour, saturate(alpha)));
      skin.fin_response.set(x, y, {paint.gloss, 0.85f, paint.iridescence, paint.translucency});
    });
  }
  bleed_colour(skin.fin_pigment, 12);
  return skin;
}

Image eye_pigment() {
  Image img(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / 32.0f - 1, v = (static_cast<float>(y) + 0.5f) / 32.0f - 1;
      const float r = std::sqrt(u * u + v * v);
      const float streak = 0.85f + 0.15f * gradient_noise2(std::atan2(v, u) * 4.0f, r * 3.0f, 55, 0, 0);
      Vec3 c = Vec3{1, 1, 1} * streak;
      c = mix(c, hex_colour(0x050507), 1 - smoothstepf(0.4f, 0.46f, r));
      c = mix(c, hex_colour(0x2a2622), smoothstepf(0.82f, 0.92f, r));
      img.set(x, y, with_alpha(c, 1));
    }
  }
  return img;
}

Image eye_response() { return Image(16, 16, {0.95f, 1, 0.1f, 0}); }

}  // namespace tidemere::asset_gen
