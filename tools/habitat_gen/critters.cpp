/*
 * Builds each animal as a triangle mesh plus a picture painted to fit it. A builder joins lathed,
 * tubed and ellipsoid parts, projects them into a Box to get texture coordinates, then paints by
 * turning each texel back into model coordinates through the same Box. The painted marks therefore
 * repeat positions and radii from the geometry, and moving a part means moving its paint. Bending
 * a part belongs before the projection, unless the paint is meant to stay in the unbent pose. Each
 * vertex also carries a weight, low on the trunk and rising toward free ends such as feet,
 * tentacles and tail tips.
 */
#include "tools/habitat_gen/critters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "habitat/habitat_pose.h"
#include "tools/habitat_gen/shapes.h"

namespace tidemere::habitat_gen {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// A tapering tube from radius r0 to r1 and weight w0 to w1 through points.
Mesh limb(const std::vector<V3>& points, float r0, float r1, float w0, float w1, int segments = 6) {
  // Takes four samples per control segment by straight interpolation, so corners stay corners. At
  // least two points are needed: with one, steps is 0 and the sample position divides by zero.
  std::vector<V3> path;
  std::vector<float> radii, weights;
  const int steps = 4 * int(points.size() - 1);
  for (int i = 0; i <= steps; ++i) {
    const float f = float(i) / float(steps) * float(points.size() - 1);
    // The cap at the last segment matters for the final sample. With 3 points there are 8 steps,
    // and i = 8 gives f = 2, which is no segment's start; k becomes 1 and t becomes 1, landing
    // exactly on the last point.
    const size_t k = std::min(size_t(f), points.size() - 2);
    const float t = f - float(k);
    const V3 a = points[k], b = points[k + 1];
    path.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
    // Radius and weight follow the sample index, not the distance covered, so a short segment uses
    // up as much of the taper as a long one.
    const float s = float(i) / float(steps);
    radii.push_back(r0 + (r1 - r0) * s);
    weights.push_back(w0 + (w1 - w0) * s);
  }
  return tube(path, radii, weights, segments);
}

// A ribbon in the picture plane from top to bottom (two crossed strips so it
// reads from any heading); u runs across from u0 to u1, v along.
Mesh ribbon(const std::vector<V3>& points, float width, float u0, float u1, float w0, float w1) {
  Mesh mesh;
  for (int strip = 0; strip < 2; ++strip) {
    // The second strip's indices must start after the first strip's vertices, so the base is taken
    // anew for each strip.
    const uint32_t base = uint32_t(mesh.vertices.size());
    for (size_t i = 0; i < points.size(); ++i) {
      const float s = float(i) / float(points.size() - 1);
      // Narrows to 40 % of the starting width: a tentacle of width 0.018 has a half width of 0.009
      // at the top and 0.0036 at the end. A single point would make s a division by zero.
      const float half = 0.5f * width * (1 - 0.6f * s);
      const V3 p = points[i];
      const V3 d = strip == 0 ? V3{half, 0, 0} : V3{0, 0, half};
      add_vertex(mesh, {p.x - d.x, p.y, p.z - d.z}, u0, s, w0 + (w1 - w0) * s);
      add_vertex(mesh, {p.x + d.x, p.y, p.z + d.z}, u1, s, w0 + (w1 - w0) * s);
    }
    for (uint32_t i = 0; i + 1 < points.size(); ++i) {
      // Every point adds a left and a right vertex, so point i owns base + 2i and base + 2i + 1,
      // and the quad down to the next point uses a to a + 3.
      const uint32_t a = base + 2 * i;
      add_triangle(mesh, a, a + 3, a + 1);
      add_triangle(mesh, a, a + 2, a + 3);
    }
  }
  make_double_sided(mesh);
  return mesh;
}

// Front projection of the whole mesh into a box (left, top, width, height).
struct Box {
  // In model units, with top the largest y: the box extends downward from it by height, as picture
  // v does.
  float left, top, width, height;
};
void project(Mesh& mesh, Box b) { project_front(mesh, b.left, b.top, b.width, b.height); }
// Inverse of the projection for painting: picture coordinates to model x, y.
float box_x(Box b, float u) { return b.left + u * b.width; }
float box_y(Box b, float v) { return b.top - v * b.height; }

// One scale serves both axes, so a blotch covers the same fraction of the picture's width and
// height and stretches with the box's proportions.
float mottle(float u, float v, uint32_t seed, float scale = 18) { return fbm(u * scale, v * scale, seed, 4); }

// A smooth curve near the control points (corner cutting, ends kept).
std::vector<V3> smooth_path(std::vector<V3> p, int rounds) {
  // Each round doubles the point count, since every segment gives two points and both ends are
  // kept: 5 points become 20 after two rounds. The path must not be empty, because front() and
  // back() are read.
  for (int r = 0; r < rounds; ++r) {
    std::vector<V3> q{p.front()};
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      const V3 a = p[i], b = p[i + 1];
      q.push_back({0.75f * a.x + 0.25f * b.x, 0.75f * a.y + 0.25f * b.y, 0.75f * a.z + 0.25f * b.z});
      q.push_back({0.25f * a.x + 0.75f * b.x, 0.25f * a.y + 0.75f * b.y, 0.25f * a.z + 0.75f * b.z});
    }
    q.push_back(p.back());
    p = q;
  }
  return p;
}

}  // namespace

// ---------------------------------------------------------------- jellyfish

Model jelly_model(uint32_t kind, const JellyStyle& j) {
  Model model;
  model.kind = kind;
  // 0.55 pi is 99 degrees, a little past the bell's widest circle, so the rim tucks slightly
  // under. The rim height used for tentacles, arms and paint comes from the same angle.
  const float radius = 0.5f, h = j.bell_height, phi_max = 0.55f * pi;
  auto profile = [&](float scale_r, float scale_y) {
    // Captures by value because the returned function outlives scale_r and scale_y, which are
    // parameters of the enclosing lambda.
    return [=](float t) {
      const float phi = t * phi_max;
      const float flare = 1 + 0.07f * smoothstep(0.8f, 1.0f, t);
      return V3{radius * scale_r * std::sin(phi) * flare, h * scale_y * std::cos(phi) - 0.02f * t, 0};
    };
  };
  // Zero at the crown and 0.55 at the rim, the weight at which the tentacles start, so bell and
  // tentacle agree where they meet.
  auto bell_weight = [](float t) { return 0.55f * t * t; };
  // Tessellated lightly: a drift of jellies is most of its habitat's frame.
  Mesh outer = lathe_y(24, 9, profile(1, 1), bell_weight);
  Mesh inner = lathe_y(24, 7, profile(0.9f, 0.78f), bell_weight);
  // The inner wall is lathed like the outer one but has to face the hollow, so its winding is
  // reversed before the two are joined.
  flip_winding(inner);
  append(outer, inner);
  const float bell_top = h * 1.05f;
  const Box bell_box{-0.58f, bell_top, 1.16f, bell_top + 0.06f};  // into u 0 .. 0.75
  project(outer, bell_box);
  // Squeezes the bell into the left three quarters of the picture. This has to come before the
  // ribbons are appended, as they already carry final u values from 0.75 to 1 and would be
  // squeezed too.
  for (HabitatVertex& v : outer.vertices) v.uv[0] *= 0.75f;
  model.mesh = outer;
  const float rim_y = h * std::cos(phi_max) - 0.02f;
  for (int k = 0; k < j.tentacles; ++k) {
    // The half step places the tentacles between the multiples of the spacing: with 8 of them the
    // first stands at 22.5 degrees, the next at 67.5.
    const float a = 2 * pi * (float(k) + 0.5f) / float(j.tentacles);
    const float r = radius * std::sin(phi_max) * 1.05f;
    std::vector<V3> pts;
    for (int i = 0; i <= 6; ++i) {
      const float s = float(i) / 6;
      const float curl = 0.05f * std::sin(s * 5 + float(k));
      // Tapers the ring to 75 % of its radius at the tips. The curl shifts x alone and depends on
      // k, so neighbouring tentacles do not bend in step.
      pts.push_back({(r * (1 - 0.25f * s)) * std::cos(a) + curl, rim_y - j.tentacle_length * s * (0.8f + 0.2f * hash01(k, 1, j.seed)),
                     -(r * (1 - 0.25f * s)) * std::sin(a)});
    }
    append(model.mesh, ribbon(pts, 0.018f, 0.875f, 1.0f, 0.55f, 1.0f));
  }
  for (int k = 0; k < j.arms; ++k) {
    const float a = 2 * pi * float(k) / float(j.arms) + 0.4f;
    std::vector<V3> pts;
    for (int i = 0; i <= 8; ++i) {
      const float s = float(i) / 8;
      pts.push_back({0.08f * std::cos(a) * (1 + s), rim_y + 0.05f - j.arm_length * s, -0.08f * std::sin(a) * (1 + s)});
    }
    append(model.mesh, ribbon(pts, 0.09f, 0.75f, 0.875f, 0.45f, 0.9f));
  }
  model.image = paint(256, 128, [&](float u, float v) {
    if (u >= 0.75f) {
      // Tentacles and arms: soft edges, fading along their length.
      const bool arm = u < 0.875f;
      // Distance from the strip's middle, 0 at the centre and 1 at either side, so the alpha below
      // reaches zero at the ribbon's edges. An arm texel at u = 0.84375 gives 0.5 and keeps three
      // quarters of its opacity.
      const float across = std::fabs((u - (arm ? 0.8125f : 0.9375f)) / 0.0625f);
      Rgba c = hex(arm ? j.mark : j.tentacle, 1);
      if (arm) c = mix(c, hex(j.tentacle), 0.4f + 0.3f * std::sin(v * 40));
      c.a = (arm ? 0.55f : 0.5f) * (1 - across * across) * (1 - 0.55f * v);
      return c;
    }
    // Dividing by 0.75 undoes the squeeze applied to the bell's u, so x and y are again model
    // coordinates.
    const float x = box_x(bell_box, u / 0.75f), y = box_y(bell_box, v);
    const float yn = std::clamp(y / h, -0.2f, 1.0f);
    // Half width of the bell's outline at this height, from the ellipse, with 1.07 allowing for
    // the full flare at the rim. Above the crown yn is held at 1, the width is 0 and the texel
    // turns clear.
    const float half = radius * std::sqrt(std::max(0.0f, 1 - yn * yn)) * 1.07f;
    Rgba c = hex(j.bell, j.alpha);
    if (std::fabs(x) > half || y < rim_y - 0.02f) {
      c.a = 0;
      return c;
    }
    const float edge = std::fabs(x) / std::max(half, 1e-3f);
    // Thin in the middle and denser toward the outline, as a hollow shell looks from the side. The
    // smoothstep edges are given high to low so that the extra opacity grows as y falls to the
    // rim.
    c.a = j.alpha * (0.55f + 0.45f * edge * edge) + 0.12f * smoothstep(rim_y + 0.05f, rim_y, y);
    // White is given the current alpha, so this lightens the edge without changing its opacity.
    c = mix(c, hex(0xffffff, c.a), 0.25f * edge);
    switch (j.pattern) {
      case JellyPattern::Moon: {
        // Four horseshoe gonads seen through the bell, two side on.
        for (float cx : {-0.2f, 0.0f, 0.2f}) {
          // d is 1 on an ellipse around cx, and the test keeps 0.68 to 1.32 of it as a ring. For
          // the middle one, at its own height, that is about 0.075 to 0.145 to either side.
          const float d = std::hypot((x - cx) / (cx == 0 ? 0.11f : 0.08f), (y - 0.55f * h) / 0.09f);
          if (std::fabs(d - 1) < 0.32f) c = mix(c, hex(j.mark, 0.85f), 0.8f);
        }
        break;
      }
      case JellyPattern::Compass: {
        // Rays fan out from a point just above the crown. Straight below that point the angle
        // jumps between pi and -pi; the whole multiplier 16 makes the sine equal on both sides, so
        // no seam shows.
        const float ang = std::atan2(x, y - h * 1.1f);
        if (std::sin(ang * 16) > 0.55f && y > rim_y + 0.03f) c = mix(c, hex(j.mark, 0.8f), 0.75f);
        if (std::hypot(x, y - h) < 0.07f) c = mix(c, hex(j.mark, 0.9f), 0.8f);
        break;
      }
      case JellyPattern::Striped:
        // The x squared term bends the bands down with the dome: at x = 0.5 it adds 2 radians,
        // which lowers a band by 2 / 70, about 0.03.
        if (std::sin(y * 70 + 8 * x * x) > 0.45f) c = mix(c, hex(j.mark, 0.8f), 0.7f);
        break;
    }
    if (y < rim_y + 0.035f && std::sin(x * 120) > 0.6f) c = mix(c, hex(0xfff4d8, 0.9f), 0.6f);
    c = shade(c, 0.92f + 0.16f * mottle(u, v, j.seed, 10));
    return c;
  });
  return model;
}

Model comb_jelly_model(uint32_t kind, uint32_t seed) {
  Model model;
  model.kind = kind;
  // A lobed drop swimming mouth first, leaning into its path so that it is
  // about as long as it is tall.
  constexpr float lean = 1.05f;
  // The power 0.8 moves the widest place above the middle, to t of about 0.42. The added 0.001
  // keeps the radius positive at both ends, where the sine is zero or rounds to just below it.
  model.mesh = lathe_y(24, 16, [](float t) {
    const float y = 0.5f - t;
    return V3{0.22f * std::sin(pi * std::pow(t, 0.8f)) + 0.001f, y, 0};
  }, [](float t) { return 0.3f * t; });
  const Box box{-0.25f, 0.52f, 0.5f, 1.04f};
  project(model.mesh, box);
  for (HabitatVertex& v : model.mesh.vertices) {
    // Leans the body only after its texture coordinates are set, so the picture can be painted for
    // an upright animal. The turn is about 60 degrees: the end at (0, 0.5) moves to about (0.43,
    // 0.25).
    const float x = v.position[0], y = v.position[1];
    v.position[0] = x * std::cos(lean) + y * std::sin(lean);
    v.position[1] = -x * std::sin(lean) + y * std::cos(lean);
  }
  model.image = paint(64, 128, [&](float u, float v) {
    const float x = box_x(box, u), y = box_y(box, v);
    const float t = 0.5f - y;
    // Must stay the same curve as the lathe profile. The box reaches 0.02 past both ends, so t can
    // be -0.02, and without the clamp pow would give NaN for a negative base.
    const float half = 0.22f * std::sin(pi * std::pow(std::clamp(t, 0.0f, 1.0f), 0.8f));
    Rgba c = hex(0xd8eef4, 0.2f);
    if (std::fabs(x) > half) return Rgba{0.8f, 0.9f, 0.95f, 0};
    c.a += 0.25f * std::pow(std::fabs(x) / std::max(half, 1e-3f), 3.0f);
    // Eight comb rows, shimmering faintly in rainbow colours.
    for (int k = 0; k < 8; ++k) {
      // The rows are evenly spaced around the body and seen from the side, so they coincide in
      // pairs: k = 0 and 3 both fall at 0.38 of the half width, 1 and 2 at 0.92. The later row of
      // a pair replaces the earlier one's colour.
      const float row = half * std::sin(2 * pi * (float(k) + 0.5f) / 8);
      if (std::fabs(x - row) < 0.008f && t > 0.1f && t < 0.9f) {
        const float hue = y * 9 + float(k);
        const Rgba shimmer{0.6f + 0.4f * std::sin(hue), 0.6f + 0.4f * std::sin(hue + 2.1f),
                           0.6f + 0.4f * std::sin(hue + 4.2f), 0.6f};
        c = mix(hex(0xf0f8ff, 0.55f), shimmer, 0.45f);
      }
    }
    c.a *= 0.85f + 0.3f * mottle(u, v, seed, 8);
    return c;
  });
  return model;
}

// ---------------------------------------------------------------- ray

Model ray_model(uint32_t kind, uint32_t back, uint32_t spots, uint32_t seed) {
  Model model;
  model.kind = kind;
  constexpr float span = 0.5f;
  auto half_width = [](float x) {
    // xn is 0 at the widest place, x = -0.04, and reaches 1 in size at x = -0.42 and 0.34, the
    // range the disc spans. At x = 0.15 it is 0.5, which gives a half width of about 0.32 after
    // the extra trim in front.
    const float xn = (x + 0.04f) / 0.38f;
    return span * std::pow(std::max(0.0f, 1 - std::fabs(xn)), 0.55f) * (x > -0.04f ? 1 - 0.25f * xn * xn : 1);
  };
  auto disc = [&](bool top) {
    return surface(20, 14, [&, top](float s, float t) {
      const float x = -0.42f + 0.76f * s;
      const float w = half_width(x);
      // The underside runs across in the opposite direction, which turns its winding over so that
      // the two sheets face away from each other.
      const float z = top ? (1 - 2 * t) * w : (2 * t - 1) * w;
      const float zn = w > 0 ? z / span : 0;
      const float y = top ? 0.07f * (1 - zn * zn) * std::max(0.0f, 1 - std::pow((x + 0.04f) / 0.4f, 2.0f)) : -0.01f;
      return SurfacePoint{{x, y, z}, 0, 0, std::fabs(zn)};
    });
  };
  model.mesh = disc(true);
  append(model.mesh, disc(false));
  append(model.mesh, limb({{-0.38f, 0.01f, 0}, {-0.6f, 0.015f, 0}, {-0.82f, 0.0f, 0}}, 0.022f, 0.004f, 0.2f, 0.6f));
  // The ray lies flat, its back up, its body below the model's origin (its
  // place is given above the sand it lies on); the vertex stage tips it
  // toward the viewer. The painting is seen from above: u along the body, v
  // across.
  const Box box{-0.84f, 0.5f, 1.2f, 1.0f};
  for (HabitatVertex& v : model.mesh.vertices) {
    // Texture v comes from z here, because y hardly varies on a flat body and project would smear
    // the picture. For the same reason the painter reads box_y as z.
    v.uv = {(v.position[0] - box.left) / box.width, (box.top - v.position[2]) / box.height};
    v.position[1] -= ray_body_drop;
  }
  model.image = paint(256, 192, [&](float u, float v) {
    const float x = box_x(box, u), z = box_y(box, v);
    const float w = half_width(x);
    // The tail is settled before the outline test. Behind x = -0.42 the half width is 0, and that
    // test would leave the tail a strip only 0.01 to either side.
    if (x < -0.36f) {
      Rgba c = shade(hex(back), 0.7f);
      c.a = std::fabs(z) < 0.03f ? 1 : 0;
      return c;
    }
    // The 0.01 margin carries opaque paint slightly past the mesh's outline, so the disc's edge
    // does not pick up clear texels.
    if (std::fabs(z) > w + 0.01f) return Rgba{0.5f, 0.45f, 0.35f, 0};
    Rgba c = hex(back);
    c = shade(c, 0.85f + 0.25f * mottle(u, v, seed, 14));
    if (value_noise(u * 30, v * 30, seed + 3) > 0.74f) c = mix(c, hex(spots), 0.85f);
    // Darker spine, the eyes and spiracles.
    c = shade(c, 1 - 0.18f * smoothstep(0.12f, 0.0f, std::fabs(z)));
    for (float side : {-1.0f, 1.0f}) {
      const float d = std::hypot(x - 0.2f, z - side * 0.06f);
      if (d < 0.022f) c = d < 0.012f ? hex(0x101010) : hex(0xd8c890);
    }
    c.a = 1;
    return c;
  });
  return model;
}

// ---------------------------------------------------------------- crab

Model crab_model(uint32_t kind, uint32_t shell, uint32_t seed) {
  Model model;
  model.kind = kind;
  // Seen face on: a broad, flat-bottomed carapace with a domed back and a
  // toothed front rim, eyes on short stalks, heavy claws held forward and
  // four jointed walking legs a side, thick at the hip, tapering to points.
  model.mesh = ellipsoid({0, 0.02f, 0}, {0.27f, 0.1f, 0.2f}, 18, 9, 0);
  // Reshapes the carapace while it is the mesh's only part, so eyes, claws and legs keep their own
  // shapes, and before the projection, so the paint follows the reshaped surface.
  for (HabitatVertex& v : model.mesh.vertices) {
    float& y = v.position[1];
    if (y < -0.03f) y = -0.03f - 0.3f * (y + 0.03f);  // a flatter underside
    y += 0.02f * std::cos(v.position[0] * 14) * smoothstep(0.0f, 0.15f, v.position[2]);  // rim teeth
  }
  for (float side : {-1.0f, 1.0f}) {
    append(model.mesh, limb({{side * 0.06f, 0.08f, 0.15f}, {side * 0.08f, 0.14f, 0.17f}}, 0.014f, 0.012f, 0.1f, 0.1f));
    append(model.mesh, ellipsoid({side * 0.08f, 0.155f, 0.17f}, {0.022f, 0.022f, 0.022f}, 8, 5, 0.1f));
    // Claw: upper arm, wrist, a swollen palm and two fingers.
    append(model.mesh, limb({{side * 0.2f, 0.0f, 0.12f}, {side * 0.3f, 0.07f, 0.17f}, {side * 0.3f, 0.1f, 0.23f}}, 0.045f,
                            0.035f, 0.2f, 0.3f));
    append(model.mesh, ellipsoid({side * 0.28f, 0.1f, 0.27f}, {0.075f, 0.055f, 0.055f}, 12, 7, 0.35f));
    append(model.mesh, limb({{side * 0.23f, 0.12f, 0.3f}, {side * 0.16f, 0.1f, 0.33f}, {side * 0.12f, 0.06f, 0.33f}},
                            0.03f, 0.01f, 0.35f, 0.4f));
    append(model.mesh, limb({{side * 0.24f, 0.07f, 0.3f}, {side * 0.17f, 0.04f, 0.32f}, {side * 0.14f, 0.03f, 0.32f}},
                            0.022f, 0.008f, 0.35f, 0.4f));
    for (int k = 0; k < 4; ++k) {
      // The second and third legs reach farther than the first and last: out is 1, 1.06, 1.12 and
      // 1 from front to back, which spreads the feet while z falls from 0.09 to -0.12.
      const float z = 0.09f - 0.07f * float(k), out = 1 + 0.06f * float(k % 3);
      append(model.mesh, limb({{side * 0.22f, -0.01f, z},
                               {side * 0.36f * out, 0.09f, z - 0.02f},
                               {side * 0.48f * out, 0.03f, z - 0.04f},
                               {side * 0.54f * out, -0.13f, z - 0.05f}},
                              0.032f, 0.01f, 0.3f, 0.8f));
    }
  }
  const Box box{-0.6f, 0.22f, 1.2f, 0.4f};
  project(model.mesh, box);
  // The front projection gives overlapping parts the same texels, so marks are chosen by position,
  // not by part: the bands beyond |x| = 0.3 cross whatever lies there. Alpha is 1 everywhere,
  // leaving the silhouette to the mesh alone.
  model.image = paint(256, 96, [&](float u, float v) {
    const float x = box_x(box, u), y = box_y(box, v);
    Rgba c = shade(hex(shell), 0.78f + 0.36f * mottle(u, v, seed, 20));
    c = shade(c, 0.7f + 0.4f * smoothstep(-0.1f, 0.1f, y));
    // Granules on the back, a pale underside, leg joints banded.
    if (value_noise(u * 90, v * 40, seed + 3) > 0.7f && y > 0.0f) c = shade(c, 1.15f);
    if (y < -0.02f && std::fabs(x) < 0.25f) c = mix(c, hex(0xe8d0b0), 0.5f);
    if (std::fabs(x) > 0.3f && std::sin(x * 60) > 0.7f) c = shade(c, 0.8f);
    if (std::fabs(x) > 0.12f && std::fabs(x) < 0.3f && y > 0.05f) c = mix(c, hex(0x2a1810), 0.25f);
    // Same centres as the eye ellipsoids. The dark spot is 0.018 wide against their radius of
    // 0.022, so a rim of shell colour stays around it.
    for (float side : {-1.0f, 1.0f})
      if (std::hypot(x - side * 0.08f, y - 0.155f) < 0.018f) c = hex(0x0a0a0a);
    c.a = 1;
    return c;
  });
  return model;
}

// ---------------------------------------------------------------- snail

Model snail_model(uint32_t kind, uint32_t shell, uint32_t band, uint32_t seed) {
  Model model;
  model.kind = kind;
  // Also the centre of the painted spiral, so the shell and its bands move together.
  const V3 centre{-0.05f, 0.14f, 0};
  model.mesh = ellipsoid(centre, {0.2f, 0.19f, 0.13f}, 20, 12, 0);
  append(model.mesh, ellipsoid({0.03f, 0.24f, 0.0f}, {0.1f, 0.09f, 0.08f}, 12, 8, 0));
  // The foot: a soft body that tapers to a pointed tail behind the shell and
  // rises into the head and neck in front, with a flat creeping sole.
  {
    const std::vector<V3> path = smooth_path({{-0.26f, 0.02f, 0}, {-0.05f, 0.035f, 0}, {0.18f, 0.04f, 0},
                                              {0.28f, 0.07f, 0}, {0.33f, 0.1f, 0}},
                                             2);
    std::vector<float> radii, weights;
    for (size_t i = 0; i < path.size(); ++i) {
      const float s = float(i) / float(path.size() - 1);
      // Thickest halfway along, at 0.057, and about 0.026 at both ends.
      radii.push_back(0.012f + 0.045f * std::sin(pi * std::min(1.0f, 0.1f + 0.8f * s)));
      weights.push_back(0.3f);
    }
    Mesh foot = tube(path, radii, weights, 10);
    // Flattens the sole before the foot joins the mesh, so the shell is untouched. At (-0.05,
    // 0.035) a radius near 0.05 would reach below zero, and those vertices are raised to -0.005.
    for (HabitatVertex& v : foot.vertices) v.position[1] = std::max(v.position[1], -0.005f);
    for (HabitatVertex& v : foot.vertices) v.position[2] *= 1.5f;
    append(model.mesh, foot);
  }
  for (float side : {-1.0f, 1.0f})
    append(model.mesh, limb({{0.3f, 0.02f, side * 0.03f}, {0.36f, 0.08f, side * 0.05f}, {0.42f, 0.12f, side * 0.06f}},
                            0.012f, 0.006f, 0.4f, 0.9f));
  const Box box{-0.3f, 0.36f, 0.76f, 0.44f};
  project(model.mesh, box);
  model.image = paint(128, 80, [&](float u, float v) {
    const float x = box_x(box, u), y = box_y(box, v);
    const float dx = x - centre.x, dy = y - centre.y;
    const float rho = std::hypot(dx, dy);
    Rgba c;
    if (y > 0.045f && rho < 0.21f) {
      // A logarithmic spiral of bands around the shell's axis.
      const float spiral = std::sin(std::atan2(dy, dx) + std::log(std::max(rho, 0.01f)) * 7);
      c = mix(hex(shell), hex(band), smoothstep(0.2f, 0.6f, spiral));
      c = shade(c, 0.75f + 0.4f * smoothstep(0.21f, 0.05f, rho));
    } else {
      c = shade(hex(0x8a8070), 0.85f + 0.25f * mottle(u, v, seed, 24));
    }
    c.a = 1;
    return c;
  });
  return model;
}

// ---------------------------------------------------------------- frog

Model frog_model(uint32_t kind, uint32_t seed) {
  Model model;
  model.kind = kind;
  model.mesh = ellipsoid({0, 0, 0}, {0.26f, 0.13f, 0.17f}, 20, 10, 0);
  append(model.mesh, ellipsoid({0.22f, 0.04f, 0}, {0.14f, 0.09f, 0.13f}, 16, 8, 0));
  for (float side : {-1.0f, 1.0f}) {
    // The frog faces +x, so its pairs are mirrored in z. Both sides then project to the same
    // texels, and one painted eye serves the two.
    append(model.mesh, ellipsoid({0.27f, 0.12f, side * 0.07f}, {0.045f, 0.045f, 0.045f}, 10, 6, 0));
    append(model.mesh, limb({{-0.16f, -0.03f, side * 0.12f}, {-0.04f, -0.1f, side * 0.22f},
                             {-0.28f, -0.16f, side * 0.2f}, {-0.5f, -0.2f, side * 0.2f}},
                            0.05f, 0.02f, 0.2f, 1.0f));
    append(model.mesh, limb({{0.14f, -0.06f, side * 0.1f}, {0.2f, -0.16f, side * 0.16f}, {0.26f, -0.22f, side * 0.18f}},
                            0.025f, 0.015f, 0.2f, 0.6f));
  }
  const Box box{-0.52f, 0.2f, 0.92f, 0.44f};
  project(model.mesh, box);
  model.image = paint(192, 96, [&](float u, float v) {
    const float x = box_x(box, u), y = box_y(box, v);
    Rgba c = mix(hex(0xd8d09a), hex(0x4e8a3a), smoothstep(-0.08f, 0.04f, y));
    c = shade(c, 0.85f + 0.25f * mottle(u, v, seed, 16));
    if (y > -0.02f && value_noise(u * 22, v * 22, seed + 5) > 0.7f) c = mix(c, hex(0x23401c), 0.8f);
    // Repeats the eye ellipsoids' centre and radius; the pupil takes the inner 0.02.
    const float e = std::hypot(x - 0.27f, y - 0.12f);
    if (e < 0.045f) c = e < 0.02f ? hex(0x050505) : hex(0xd8a830);
    c.a = 1;
    return c;
  });
  return model;
}

// ---------------------------------------------------------------- seahorse

Model seahorse_model(uint32_t kind, uint32_t body, uint32_t seed) {
  Model model;
  model.kind = kind;
  // Upright, facing +x: the head bent forward on its neck with a long
  // tubular snout, a deep chest and a pot belly, and the tail tapering down
  // and curling forward under the body. Bony rings show as ridges.
  const std::vector<V3> spine = smooth_path({{-0.02f, 0.38f, 0},
                                             {-0.07f, 0.27f, 0},
                                             {-0.04f, 0.12f, 0},
                                             {0.0f, -0.02f, 0},
                                             {-0.05f, -0.16f, 0},
                                             {-0.06f, -0.3f, 0},
                                             {0.0f, -0.39f, 0},
                                             {0.07f, -0.37f, 0},
                                             {0.07f, -0.3f, 0},
                                             {0.02f, -0.29f, 0}},
                                            3);
  std::vector<float> radii, weights;
  for (size_t i = 0; i < spine.size(); ++i) {
    const float s = float(i) / float(spine.size() - 1);  // 0 neck .. 1 tail tip
    // The trunk term stops at s = 0.42, where it has sunk to 0.045 while the tail term is about
    // 0.055. The maximum has already passed to the tail by then, so the cut leaves no step in the
    // body.
    const float trunk = s < 0.42f ? 0.045f + 0.05f * std::sin(pi * std::min(1.0f, (s + 0.08f) / 0.5f)) : 0.0f;
    // The inner maximum keeps rounding at the tail tip from handing pow a negative base; the added
    // 0.008 leaves the tip some thickness.
    const float tail = 0.06f * std::pow(std::max(0.0f, 1 - (s - 0.3f) / 0.7f), 1.3f) + 0.008f;
    // Makes about 22 rings along the spine. Three smoothing rounds turn 10 control points into 80,
    // three or four samples a ring; one round fewer would be too coarse to show them.
    const float ridge = 1 + 0.07f * std::fabs(std::sin(s * 70));
    radii.push_back(std::max(trunk, tail) * ridge);
    // Stays near zero over the neck and chest, which suits the head and belly parts of weight 0,
    // and grows to 0.7 at the tail tip.
    weights.push_back(0.7f * s * s);
  }
  model.mesh = tube(spine, radii, weights, 9);
  // The belly bulges forward of the spine.
  append(model.mesh, ellipsoid({0.025f, 0.1f, 0}, {0.06f, 0.13f, 0.05f}, 10, 8, 0));
  // Head, crown and snout.
  const V3 head{0.02f, 0.42f, 0};
  append(model.mesh, ellipsoid(head, {0.065f, 0.05f, 0.045f}, 10, 7, 0));
  append(model.mesh, limb({{head.x - 0.02f, head.y + 0.03f, 0}, {head.x - 0.03f, head.y + 0.08f, 0}}, 0.025f, 0.01f, 0, 0));
  append(model.mesh, limb({{head.x + 0.04f, head.y - 0.01f, 0}, {head.x + 0.13f, head.y - 0.03f, 0},
                           {head.x + 0.2f, head.y - 0.045f, 0}},
                          0.022f, 0.016f, 0, 0));
  // The dorsal fin, a small fan on the back above the tail.
  Mesh fin;
  for (int k = 0; k <= 6; ++k) {
    const float f = float(k) / 6;
    const V3 base{-0.085f + 0.01f * f, 0.06f - 0.12f * f, 0};
    add_vertex(fin, base, 0.02f, 0.98f, 0.2f);
    // The outer edge stands 0.027 behind the base at the fan's ends and 0.06 in its middle. Base
    // vertices get even indices and outer ones odd, as the triangles below expect.
    add_vertex(fin, {base.x - 0.06f * std::sin(pi * (0.15f + 0.7f * f)), base.y, 0}, 0.02f, 0.98f, 0.6f);
  }
  for (uint32_t k = 0; k < 6; ++k) {
    add_triangle(fin, 2 * k, 2 * k + 2, 2 * k + 3);
    add_triangle(fin, 2 * k, 2 * k + 3, 2 * k + 1);
  }
  make_double_sided(fin);
  const Box box{-0.18f, 0.52f, 0.44f, 0.94f};
  project(model.mesh, box);
  // The fin stays out of the projection because all of it uses one texel spot, in the picture's
  // lower left corner. The body does not reach that corner, and the painter fills it with the
  // translucent membrane.
  for (HabitatVertex& v : fin.vertices) v.uv = {0.02f, 0.98f};
  append(model.mesh, fin);
  // Stouter than the bare spine and a little squat, so its size (its
  // length) does not make it tower over the stipes it holds.
  scale(model.mesh, {1.4f, 0.72f, 1.3f});
  // Its place is the middle of its outline, not of its spine.
  const Bounds b = bounds(model.mesh);
  // Measured after scaling and with the fin attached, so the middle is that of the final outline.
  // Texture coordinates are already fixed, which is why the painter can go on using the unscaled
  // head position.
  translate(model.mesh, {-0.5f * (b.lo.x + b.hi.x), 0, 0});
  model.image = paint(96, 192, [&](float u, float v) {
    const float x = box_x(box, u), y = box_y(box, v);
    if (u < 0.05f && v > 0.93f) return hex(body, 0.6f);  // fin membrane
    Rgba c = shade(hex(body), 0.78f + 0.34f * mottle(u, v, seed, 14));
    // Paler chest and belly, fine dark freckles, a pale saddle behind the head.
    c = mix(c, shade(hex(body), 1.25f), 0.5f * smoothstep(0.0f, 0.06f, x - 0.0f) * smoothstep(0.3f, 0.15f, y) *
                                            smoothstep(-0.12f, 0.0f, y));
    if (value_noise(u * 40, v * 80, seed + 5) > 0.8f) c = shade(c, 0.7f);
    if (std::hypot(x - head.x - 0.015f, y - head.y - 0.005f) < 0.016f) c = hex(0x101010);
    c.a = 1;
    return c;
  });
  return model;
}

// ---------------------------------------------------------------- crayfish

Model crayfish_model(uint32_t kind, uint32_t shell, uint32_t seed) {
  Model model;
  model.kind = kind;
  std::vector<V3> spine;
  std::vector<float> radii, weights;
  for (int i = 0; i <= 24; ++i) {
    const float s = float(i) / 24;  // 0 tail .. 1 head
    spine.push_back({-0.4f + 0.62f * s, -0.02f * std::sin(pi * s), 0});
    // Runs from about 0.059 at the tail through 0.08 at s = 0.375 to 0.03 at the head.
    radii.push_back(0.03f + 0.05f * std::sin(pi * std::min(1.0f, 0.2f + 0.8f * s)));
    // Reaches 0.7 at the tail end, close to the fan's constant 0.8, and fades to 0 at the head.
    weights.push_back(0.7f * (1 - s) * (1 - s));
  }
  model.mesh = tube(spine, radii, weights, 10);
  Mesh fan = front_sheet(-0.5f, -0.07f, 0.12f, 0.12f, 3, 3, [](float, float) { return 0.8f; });
  make_double_sided(fan);
  append(model.mesh, fan);
  for (float side : {-1.0f, 1.0f}) {
    append(model.mesh, limb({{0.14f, -0.01f, side * 0.05f}, {0.26f, 0.02f, side * 0.12f}, {0.34f, 0.03f, side * 0.1f}},
                            0.022f, 0.02f, 0.1f, 0.3f));
    append(model.mesh, ellipsoid({0.42f, 0.03f, side * 0.1f}, {0.09f, 0.04f, 0.03f}, 12, 6, 0.35f));
    // The feelers and walking legs are so thin that four sides replace the default six.
    append(model.mesh, limb({{0.22f, 0.02f, side * 0.02f}, {0.38f, 0.12f, side * 0.06f}, {0.55f, 0.15f, side * 0.09f}},
                            0.005f, 0.003f, 0.3f, 1.0f, 4));
    for (int k = 0; k < 4; ++k) {
      const float x = 0.12f - 0.07f * float(k);
      append(model.mesh, limb({{x, -0.03f, side * 0.04f}, {x + 0.01f, -0.08f, side * 0.1f}, {x - 0.02f, -0.13f, side * 0.12f}},
                              0.01f, 0.006f, 0.3f, 0.8f, 4));
    }
  }
  const Box box{-0.52f, 0.18f, 1.1f, 0.34f};
  project(model.mesh, box);
  model.image = paint(256, 80, [&](float u, float v) {
    const float x = box_x(box, u), y = box_y(box, v);
    Rgba c = shade(hex(shell), 0.8f + 0.3f * mottle(u, v, seed, 22));
    if (x < 0.05f && x > -0.42f && std::sin(x * 70) > 0.7f) c = shade(c, 0.7f);  // tail segments
    // Reddens the claws' front ends. The limit on y keeps the colour off the feelers, which pass x
    // = 0.45 at a height of about 0.13.
    if (x > 0.45f && y < 0.08f) c = mix(c, hex(0xb0402a), 0.6f);
    if (std::hypot(x - 0.22f, y - 0.04f) < 0.012f) c = hex(0x080808);
    c.a = (x < -0.38f) ? 0.85f : 1;
    return c;
  });
  return model;
}

// ---------------------------------------------------------------- shrimp

Model shrimp_model(uint32_t kind, uint32_t body, uint32_t stripe, uint32_t seed) {
  Model model;
  model.kind = kind;
  std::vector<V3> spine;
  std::vector<float> radii, weights;
  for (int i = 0; i <= 24; ++i) {
    const float s = float(i) / 24;  // 0 tail .. 1 head; the back arches
    // Sweeps an arc from 27 to 153 degrees, short of a half circle: both ends lie near y = -0.007
    // and the back rises to 0.08 between them.
    const float a = pi * (0.15f + 0.7f * s);
    spine.push_back({-0.32f * std::cos(a), 0.16f * std::sin(a) - 0.08f, 0});
    radii.push_back(0.015f + 0.05f * std::sin(pi * std::min(1.0f, 0.15f + 0.85f * s)));
    weights.push_back(0.6f * (1 - s));
  }
  model.mesh = tube(spine, radii, weights, 10);
  for (float side : {-1.0f, 1.0f}) {
    append(model.mesh, limb({{0.27f, 0.0f, side * 0.02f}, {0.4f, 0.08f, side * 0.03f}, {0.55f, 0.1f, side * 0.04f}},
                            0.004f, 0.002f, 0.3f, 1.0f, 4));
    for (int k = 0; k < 5; ++k) {
      const float x = 0.15f - 0.08f * float(k);
      append(model.mesh, limb({{x, 0.0f, side * 0.02f}, {x + 0.01f, -0.1f, side * 0.04f}}, 0.006f, 0.003f, 0.4f, 0.9f, 4));
    }
  }
  Mesh fan = front_sheet(-0.36f, -0.16f, 0.1f, 0.1f, 2, 2, [](float, float) { return 0.7f; });
  make_double_sided(fan);
  append(model.mesh, fan);
  const Box box{-0.4f, 0.12f, 0.97f, 0.3f};
  project(model.mesh, box);
  model.image = paint(192, 64, [&](float u, float v) {
    const float x = box_x(box, u), y = box_y(box, v);
    // The body's alpha of 0.85 is kept to the end, with no reset to 1 as in the crab, so the
    // shrimp stays slightly see-through and its stripes a little less so.
    Rgba c = shade(hex(body, 0.85f), 0.85f + 0.25f * mottle(u, v, seed, 20));
    // The y term slants the stripes: going up by 0.1 moves a stripe about 0.018 toward the tail.
    if (std::sin(x * 55 + y * 10) > 0.65f) c = mix(c, hex(stripe, 0.9f), 0.7f);
    if (std::hypot(x - 0.26f, y - 0.02f) < 0.014f) c = hex(0x101010);
    return c;
  });
  return model;
}

}  // namespace tidemere::habitat_gen
