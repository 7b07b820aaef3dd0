/*
 * Draws all the clock art from distance functions, one texel at a time, with no input but the
 * theme table and the digit strokes. For a face, a signed distance gives the outline and its
 * opacity, a second one marks the base, and the material, bezel and dial are laid over each other
 * in that order. The result is then lit with normals taken from a height field built on the same
 * distances. The bubble relief and the etch image are single-channel and independent of the faces.
 * Noise comes from a hash with fixed seeds, so repeated runs paint the same picture.
 */
#include "tools/clock_gen/clock_art.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "life/time_bubbles.h"
#include "tools/clock_gen/face_themes.h"

namespace tidemere {
namespace {

constexpr double pi = 3.14159265358979323846;
// The face size as doubles, used to turn texel positions into 0..1 texture coordinates.
constexpr double face_w = clock_face_width, face_h = clock_face_height;

// A point or offset in texels, x to the right and y down, so "up" is negative y throughout.
struct V2 {
  double x = 0, y = 0;
};
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
double length(V2 v) { return std::hypot(v.x, v.y); }

// Coverage of a signed distance (negative inside) over about one texel.
double coverage(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }
// Smoothstep from 0 at e0 to 1 at e1. e0 may be the larger one, which gives a falling ramp:
// smooth(200, 0, y) is 1 at y = 0 and 0 from y = 200 on. The two must differ, since their
// difference is the divisor.
double smooth(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

double circle(V2 p, V2 c, double r) { return length(p - c) - r; }
// Exact only on the outline; elsewhere it is scaled by the smaller radius and so reads short along
// the long axis. With radii 184 and 38, a point 10 texels past the right end gives (194 / 184 - 1)
// * 38, about 2. Soft edges and bevels are wider there.
double ellipse(V2 p, V2 c, double rx, double ry) {
  const V2 q{(p.x - c.x) / rx, (p.y - c.y) / ry};
  return (length(q) - 1) * std::min(rx, ry);
}
// hx and hy are half extents that already include the corner radius r, so raising r rounds the
// corners without growing the box.
double rounded_box(V2 p, V2 c, double hx, double hy, double r) {
  const double qx = std::abs(p.x - c.x) - hx + r, qy = std::abs(p.y - c.y) - hy + r;
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

// Smooth value noise, 0..1.
double hash(int x, int y, uint32_t seed) {
  // Unsigned arithmetic makes the products wrap in a defined way, also for negative lattice
  // coordinates. The low 24 bits are kept, so the result can reach both 0 and 1.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xffffff) / double(0xffffff);
}
double value_noise(double x, double y, uint32_t seed) {
  // floor, not truncation, keeps the lattice regular across zero. Neighbouring cells share their
  // corner hashes, and the smoothed weights have no slope at the borders, so no seams show.
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  const double fx = x - ix, fy = y - iy;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = hash(ix, iy, seed), b = hash(ix + 1, iy, seed), c = hash(ix, iy + 1, seed),
               d = hash(ix + 1, iy + 1, seed);
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}
// The weights add up to 1, which keeps the sum in 0..1 for the thresholds used on it. It takes up
// three seeds: seed, seed + 1 and seed + 2.
double fbm(double x, double y, uint32_t seed) {
  return 0.55 * value_noise(x, y, seed) + 0.3 * value_noise(x * 2.1, y * 2.1, seed + 1) +
         0.15 * value_noise(x * 4.3, y * 4.3, seed + 2);
}

using Rgb = std::array<double, 3>;
// Channels stay on the 0..255 scale as doubles until the texel is written.
Rgb rgb(const std::array<uint8_t, 3>& c) { return {double(c[0]), double(c[1]), double(c[2])}; }
// t is clamped, so a blend never runs past either colour.
Rgb mix(const Rgb& a, const Rgb& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}
// May push a channel above 255; paint_clock_face clamps only when it stores the texel, so steps in
// between keep the excess.
Rgb scale(const Rgb& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }

// The water lily flower resting on the pad's rim, upper right: six pointed
// petals round a golden heart.
constexpr V2 lily_centre{306, 80};
double lily_flower(V2 p) {
  // The cosine's absolute value repeats every 60 degrees, hence six petals, with the radius
  // running between 15 and 30. This is a difference along the ray from the centre, not a true
  // distance. The power 0.6 makes the petals fuller and the gaps narrower.
  const V2 q = p - lily_centre;
  const double a = std::atan2(q.y, q.x);
  return length(q) - 30 * (0.5 + 0.5 * std::pow(std::abs(std::cos(3 * a + 0.3)), 0.6));
}

// The object's outline: negative inside.
double body_distance(FaceStyle style, V2 p) {
  // std::min joins shapes and std::max cuts one by another. The values also drive the bevel in
  // height_at, so a changed shape alters the shading inside it as well as the outline.
  switch (style) {
    case FaceStyle::porthole:
      return std::min({circle(p, {192, 196}, 172), ellipse(p, {192, 408}, 184, 38), ellipse(p, {192, 372}, 128, 52)});
    case FaceStyle::mantel:
      return std::min({rounded_box(p, {192, 318}, 166, 94, 10), circle(p, {192, 222}, 166),
                       ellipse(p, {192, 44}, 22, 36), rounded_box(p, {192, 422}, 184, 22, 6)});
    case FaceStyle::lily_pad: {
      double pad = circle(p, {192, 190}, 178);
      const double a = std::atan2(p.x - 192, 190 - p.y), r = length(p - V2{192, 190});
      // Cuts the notch at the top of the pad. The angle a is 0 straight up, and the wedge spans
      // 0.09 radians to each side, about 15 texels at r = 170. Both terms are positive only inside
      // the notch, so max opens it there, and it closes at r = 136.
      if (r > 136) pad = std::max(pad, std::min((0.09 - std::abs(a)) * r, r - 136));
      return std::min({pad, lily_flower(p), rounded_box(p, {192, 392}, 24, 40, 8), ellipse(p, {192, 428}, 150, 18)});
    }
    case FaceStyle::pebble: {
      // Scaled so that the plain ellipse has radius 1; the two sines then vary that radius by at
      // most 6 percent. The factor 184 brings the result back to roughly texels, and the max keeps
      // the stone above y = 442.
      const V2 q{(p.x - 192) / 184, (p.y - 250) / 196};
      const double a = std::atan2(q.y, q.x);
      const double r = 1 + 0.035 * std::sin(3 * a + 0.5) + 0.025 * std::sin(5 * a + 2);
      return std::max((length(q) / r - 1) * 184, p.y - 442);
    }
    case FaceStyle::scallop: {
      const double a = std::atan2(p.x - 192, 236 - p.y);
      // Sixteen shallow lobes, the radius running from 170 to 182.
      const double edge = 176 + 6 * std::cos(16 * a);
      double shell = length(p - V2{192, 236}) - edge;
      return std::min({shell, rounded_box(p, {192, 392}, 74, 24, 8), rounded_box(p, {192, 424}, 134, 20, 10)});
    }
    case FaceStyle::helmet:
      return std::min({circle(p, {192, 204}, 166), circle(p, {34, 214}, 30), circle(p, {350, 214}, 30),
                       rounded_box(p, {192, 372}, 148, 36, 20), rounded_box(p, {192, 424}, 172, 20, 6)});
    case FaceStyle::bell_jar:
      return std::min({rounded_box(p, {192, 318}, 150, 96, 0), ellipse(p, {192, 226}, 150, 170),
                       circle(p, {192, 40}, 20), rounded_box(p, {192, 66}, 8, 14, 2),
                       rounded_box(p, {192, 426}, 178, 18, 8)});
  }
  // A style outside the enum counts as outside everywhere, which leaves its image clear.
  return 1e9;
}

// The base the object stands on (a different material), negative inside.
double base_distance(FaceStyle style, V2 p) {
  // These shapes repeat the base parts of body_distance with the same numbers. Change both
  // together, or the base material and its bevel no longer match the outline. The pebble has no
  // base, and 1e9 keeps every test for one false.
  switch (style) {
    case FaceStyle::porthole: return std::min(ellipse(p, {192, 408}, 184, 38), ellipse(p, {192, 372}, 128, 52));
    case FaceStyle::mantel: return rounded_box(p, {192, 422}, 184, 22, 6);
    case FaceStyle::lily_pad: return std::min(rounded_box(p, {192, 392}, 24, 40, 8), ellipse(p, {192, 428}, 150, 18));
    case FaceStyle::pebble: return 1e9;
    case FaceStyle::scallop: return std::min(rounded_box(p, {192, 392}, 74, 24, 8), rounded_box(p, {192, 424}, 134, 20, 10));
    case FaceStyle::helmet: return std::min(rounded_box(p, {192, 372}, 148, 36, 20), rounded_box(p, {192, 424}, 172, 20, 6));
    case FaceStyle::bell_jar: return rounded_box(p, {192, 426}, 178, 18, 8);
  }
  return 1e9;
}

// height_at and paint_clock_face both take the width from here, so the raised ring and its colour
// cover the same texels.
double bezel_width(FaceStyle style) { return style == FaceStyle::pebble ? 6 : 16; }

// A height field for the lighting: the body bevelled at its edge, the
// bezel raised round the dial, the dial set a little lower.
double height_at(const FaceTheme& t, V2 p) {
  const double body = body_distance(t.style, p);
  // The edge rises over 18 texels. On the base the body's height is lowered to three quarters, but
  // never below the base's own bevel of 0.6 over 10 texels.
  double h = smooth(0, 18, -body);
  const double base = base_distance(t.style, p);
  h = std::max(h * (base < 0 ? 0.75 : 1.0), 0.6 * smooth(0, 10, -base));
  const double r = length(p - V2{t.dial_circle[0], t.dial_circle[1]});
  const double dial = t.dial_circle[2], bezel = bezel_width(t.style);
  if (r < dial + bezel) {
    const double ring = (r - dial) / bezel;  // 0 at the dial's rim, 1 at the bezel's outside
    // The sine is 0 at both sides of the bezel and 1 in the middle, so the ring meets the body
    // without a step. Where the body is at 1, the crest reaches 1.5 and the dial lies at 0.65;
    // that drop at the dial's rim is what shades its edge.
    h = r < dial ? h - 0.35 : h + 0.5 * std::sin(std::clamp(ring, 0.0, 1.0) * pi);
  }
  return h;
}

// Distance to the segment a-b.
double segment(V2 p, V2 a, V2 b) {
  const V2 ab = b - a, ap = p - a;
  // The clamp holds the nearest point between the ends, which gives strokes round caps. The 1e-9
  // avoids a division by zero when a and b coincide; the result is then the distance to a.
  const double t = std::clamp((ap.x * ab.x + ap.y * ab.y) / std::max(ab.x * ab.x + ab.y * ab.y, 1e-9), 0.0, 1.0);
  return std::hypot(ap.x - ab.x * t, ap.y - ab.y * t);
}

// A numeral drawn in the bubbles' own stroke hand, distance from p.
double numeral_distance(int digit, V2 p, V2 origin, double size) {
  // The string holds pairs of characters, x then y, each 0..9, joined by line segments. A '/'
  // lifts the pen, other characters are skipped, and so is a last digit without a partner. Without
  // a segment the result stays 1e9, which draws no ink.
  const std::string_view strokes = digit_strokes(digit);
  double best = 1e9;
  bool have = false;
  V2 previous;
  for (size_t i = 0; i < strokes.size();) {
    if (strokes[i] == '/') {
      have = false;
      ++i;
      continue;
    }
    if (strokes[i] < '0' || strokes[i] > '9' || i + 1 >= strokes.size()) {
      ++i;
      continue;
    }
    // The column 9 lands at 9 * 0.072 = 0.648 of the size, the digit width that paint_dial reckons
    // with, and the row 9 at the full size.
    const V2 q{origin.x + (strokes[i] - '0') * 0.072 * size, origin.y + (strokes[i + 1] - '0') / 9.0 * size};
    if (have) best = std::min(best, segment(p, previous, q));
    previous = q;
    have = true;
    i += 2;
  }
  return best;
}

// The dial's painting: a slightly domed disc, minute ticks, hour marks,
// the four cardinal numerals and a fine ring.
Rgb paint_dial(const FaceTheme& t, V2 p, double r, Rgb colour) {
  const V2 c{t.dial_circle[0], t.dial_circle[1]};
  const double radius = t.dial_circle[2];
  const Rgb marks = rgb(t.marks);
  // Darkens with the square of the radius, down to 0.88 at the rim.
  colour = scale(colour, 1.0 - 0.12 * (r / radius) * (r / radius));
  // Zero at 12 o'clock and growing clockwise, from -pi to pi.
  const double angle = std::atan2(p.x - c.x, c.y - p.y);
  // Minute ticks and hour marks.
  const double minute = std::round(angle / (2 * pi / 60));
  // Angle times radius is the arc length in texels, so a tick keeps the same width along its whole
  // length instead of widening outward.
  const double along_minute = std::abs(angle - minute * 2 * pi / 60) * r;
  double ink = 0;
  // The marks are combined with max, so ink does not build up where they overlap.
  if (r > radius * 0.88 && r < radius * 0.95) ink = std::max(ink, coverage(along_minute - 0.9) * 0.8);
  const double hour = std::round(angle / (2 * pi / 12));
  const double along_hour = std::abs(angle - hour * 2 * pi / 12) * r;
  // hour runs from -6 to 6. Adding 12 makes it positive without changing the remainder by 3: 9
  // o'clock is -3 and becomes 9, a quarter.
  const bool quarter = int(std::lround(hour + 12)) % 3 == 0;
  const double inner = radius * (quarter ? 0.7 : 0.78);
  if (r > inner && r < radius * 0.95) ink = std::max(ink, coverage(along_hour - (quarter ? 4.2 : 2.6)));
  ink = std::max(ink, coverage(std::abs(r - radius * 0.965) - 0.9));
  // 12, 3, 6 and 9 in the bubbles' hand.
  const double size = radius * 0.2, width = 0.648 * size;
  struct Numeral {
    int first, second;
    V2 centre;
  };
  // A second digit of -1 means there is none. The 12 and the 6 reach out to 0.52 + 0.1 = 0.62 of
  // the radius, clear of the quarter marks that start at 0.7.
  const Numeral numerals[4] = {{1, 2, {c.x, c.y - radius * 0.52}},
                               {3, -1, {c.x + radius * 0.53, c.y}},
                               {6, -1, {c.x, c.y + radius * 0.52}},
                               {9, -1, {c.x - radius * 0.53, c.y}}};
  for (const Numeral& n : numerals) {
    // With a radius of 100 the size is 20 and a digit 12.96 wide, so the 12 takes 25.92 + 2.4 =
    // 28.32 texels.
    const double total = n.second < 0 ? width : width * 2 + size * 0.12;
    const V2 origin{n.centre.x - total / 2, n.centre.y - size / 2};
    // The box is twice the numeral's extent, which leaves room for the stroke's thickness while
    // most texels skip the segment tests.
    if (std::abs(p.x - n.centre.x) > total || std::abs(p.y - n.centre.y) > size) continue;
    double d = numeral_distance(n.first, p, origin, size);
    if (n.second >= 0) d = std::min(d, numeral_distance(n.second, p, {origin.x + width + size * 0.12, origin.y}, size));
    ink = std::max(ink, coverage(d - 2.4));
  }
  return mix(colour, marks, ink);
}

// The object's own material at a point.
Rgb paint_material(const FaceTheme& t, size_t face, V2 p, bool on_base) {
  const Rgb body = rgb(t.body), accent = rgb(t.accent);
  // Seeds of neighbouring faces lie 97 apart, more than the largest offset added below, so no two
  // faces share a noise pattern.
  const uint32_t seed = uint32_t(face) * 97 + 11;
  const double n = fbm(p.x / 38, p.y / 38, seed);
  const double fine = value_noise(p.x / 3.1, p.y / 3.1, seed + 7);
  switch (t.style) {
    case FaceStyle::porthole: {
      if (on_base) {
        // Rock with coralline crust and a few barnacles.
        Rgb rock = mix({104, 92, 80}, {142, 128, 108}, n);
        rock = mix(rock, accent, smooth(0.5, 0.66, fbm(p.x / 30, p.y / 30, seed + 3)) * 0.6);
        // A few barnacles: small pale rings.
        const double cell = 26;
        const double bx = std::floor(p.x / cell), by = std::floor(p.y / cell);
        // About 28 percent of the cells hold one. Its centre stays between 7.8 and 18.2 texels in
        // the 26 texel cell and its ring reaches about 7.6, so it never crosses into a neighbour
        // and looking at one cell is enough.
        if (hash(int(bx), int(by), seed + 5) > 0.72) {
          const V2 centre{(bx + 0.3 + 0.4 * hash(int(bx), int(by), seed + 6)) * cell,
                          (by + 0.3 + 0.4 * hash(int(bx), int(by), seed + 8)) * cell};
          const double ring = std::abs(circle(p, centre, 5.5)) - 1.6;
          rock = mix(rock, {214, 204, 186}, coverage(ring) * 0.9);
        }
        return rock;
      }
      // Brushed brass with eight bolts round the ring.
      Rgb brass = scale(body, 0.86 + 0.22 * fine);
      // The centre of the body's circle in body_distance; the bolts sit 150 from it, inside the
      // outline at 172.
      const V2 c{192, 196};
      for (int i = 0; i < 8; ++i) {
        const double a = i * pi / 4 + pi / 8;
        const double d = circle(p, {c.x + 150 * std::sin(a), c.y - 150 * std::cos(a)}, 8);
        brass = mix(brass, {226, 196, 130}, coverage(d));
      }
      return mix(brass, {60, 120, 104}, smooth(0.6, 0.72, n) * 0.5);  // a little verdigris
    }
    case FaceStyle::mantel: {
      // The ornament on top is the part of the ellipse that rises clear of the case's circle; it
      // gets the trim colour and a darker centre line.
      if (ellipse(p, {192, 44}, 22, 36) < 0 && circle(p, {192, 222}, 166) > 0)
        return mix(accent, scale(accent, 0.7), coverage(std::abs(p.x - 192) - 1.5));
      // Stripes about 33 texels apart, bent sideways by the noise and by a slow wave down the
      // height.
      const double grain = std::sin((p.x + 40 * n) * 0.19 + std::sin(p.y * 0.03) * 2.0);
      Rgb wood = mix(body, scale(body, 0.72), 0.5 + 0.5 * grain);
      if (on_base) wood = scale(wood, 0.85);
      return wood;
    }
    case FaceStyle::lily_pad: {
      // y = 410 is the top of the foot's ellipse (428 - 18): greenish stalk above it, brown foot
      // below.
      if (on_base) return base_distance(t.style, p) < 0 && p.y < 410 ? mix({92, 108, 50}, {120, 124, 64}, n)
                                                                   : mix({98, 86, 58}, {124, 110, 76}, n);
      const double flower = lily_flower(p);
      // Tests against 1 instead of 0 so that the half texel of soft edge outside the petals is
      // painted too.
      if (flower < 1) {
        const double heart = length(p - lily_centre);
        Rgb petal = mix(accent, {252, 236, 242}, smooth(8, 28, heart) * 0.7);
        petal = mix(petal, {240, 196, 70}, coverage(heart - 7));
        return mix(body, petal, coverage(flower));
      }
      const double a = std::atan2(p.x - 192, 190 - p.y), r = length(p - V2{192, 190});
      const double spoke = 2 * pi / 22;
      // Adding a full turn keeps fmod's argument positive. The 22 veins run along the middle of
      // their sectors, and the factor r gives them an even width.
      const double vein = std::abs(std::fmod(a + 2 * pi, spoke) - spoke / 2) * r;
      Rgb pad = mix(scale(body, 0.9), scale(body, 1.22), n);
      pad = mix(pad, scale(body, 1.35), smooth(150, 176, r) * 0.6);  // the rolled-up rim
      return mix(pad, scale(body, 0.68), coverage(vein - 1.1) * 0.6);
    }
    case FaceStyle::pebble: {
      Rgb stone = mix(scale(body, 0.85), scale(body, 1.12), n);
      stone = mix(stone, {70, 74, 78}, smooth(0.72, 0.8, fine) * 0.6);
      // Measured straight up and down, not across the vein, so it looks thinner where the wave is
      // steep.
      const double vein = std::abs(p.y - 330 - 22 * std::sin(p.x / 46 + 1.2) - 10 * n);
      return mix(stone, accent, coverage(vein - 3.5) * 0.9);
    }
    case FaceStyle::scallop: {
      if (on_base) return mix({186, 150, 108}, {210, 176, 130}, n);
      // Ribs and growth lines spread from (192, 420), low on the shell, not from the centre of its
      // outline at (192, 236); this gives the fan.
      const double a = std::atan2(p.x - 192, 420 - p.y);
      const double ribs = 0.5 + 0.5 * std::cos(a * 34);
      Rgb shell = mix(body, accent, ribs * 0.8);
      const double growth = std::sin(length(p - V2{192, 420}) * 0.25);
      return scale(shell, 0.92 + 0.08 * growth);
    }
    case FaceStyle::helmet: {
      Rgb bronze = scale(body, 0.84 + 0.25 * fine);
      if (on_base) bronze = scale(bronze, 0.8);
      bronze = mix(bronze, accent, smooth(0.6, 0.74, n) * 0.55 + smooth(0.8, 0.9, fine) * 0.3);
      // Bolts on the collar.
      for (int i = 0; i < 6; ++i) bronze = mix(bronze, {214, 176, 104}, coverage(circle(p, {82 + 44.0 * i, 372}, 7)));
      return bronze;
    }
    case FaceStyle::bell_jar: {
      if (on_base) return scale(accent, 0.85 + 0.25 * std::sin(p.x * 0.08) * 0.5 + 0.1 * fine);
      // The glass gets a plain colour here; paint_clock_face adds its streaks and transparency.
      return body;
    }
  }
  return body;
}

}  // namespace

const std::array<FaceTheme, clock_face_count>& face_themes() { return clock_face_themes; }

ClockFaceInput paint_clock_face(size_t face) {
  // face is used as an index without a check and must be below clock_face_count.
  const FaceTheme& t = clock_face_themes[face];
  const V2 dial_centre{t.dial_circle[0], t.dial_circle[1]};
  const double dial = t.dial_circle[2], bezel = bezel_width(t.style);
  ClockFaceInput out;
  // The vector starts at zero, so texels skipped below stay transparent black.
  out.image = {clock_face_width, clock_face_height, std::vector<uint8_t>(clock_face_width * clock_face_height * 4)};
  // Light from the upper left and a little from the front.
  const double lx = -0.45, ly = -0.6, lz = 0.66;
  for (uint32_t py = 0; py < clock_face_height; ++py) {
    for (uint32_t px = 0; px < clock_face_width; ++px) {
      // Samples at the texel's centre.
      const V2 p{px + 0.5, py + 0.5};
      const double body = body_distance(t.style, p);
      // Opacity is already 0 from a distance of 0.5 on, so the skip changes nothing visible and
      // saves the costly part.
      if (body > 2) continue;  // clear
      const bool on_base = base_distance(t.style, p) < 0;
      const double r = length(p - dial_centre);
      Rgb colour = paint_material(t, face, p, on_base);
      double opacity = coverage(body);
      // Only the bare glass is thinned; the dial, the bezel and the base stay opaque.
      if (t.style == FaceStyle::bell_jar && !on_base && r > dial + bezel) {
        // Clear glass: faint tint, streaks of reflection down the left.
        const double streak = smooth(0.0, 1.0, 1 - std::abs(p.x - 92) / 18) + 0.5 * smooth(0.0, 1.0, 1 - std::abs(p.x - 300) / 8);
        colour = mix(colour, {240, 248, 255}, streak);
        // Plain glass has 0.34 of full opacity, stored as 87. Streaks and the last 14 texels
        // before the outline add up to 0.4 each, so the sum can pass 1 and is clamped on storing.
        opacity *= 0.34 + 0.4 * streak + 0.4 * smooth(-14, 0, body);
      }
      if (r < dial + bezel) {
        const Rgb rim = t.style == FaceStyle::pebble ? scale(rgb(t.body), 0.6)
                        : t.style == FaceStyle::bell_jar ? rgb(t.accent)
                                                         : mix(rgb(t.body), {236, 206, 140}, 0.55);
        colour = mix(colour, rim, coverage(r - dial - bezel));
        // Goes one texel beyond the dial so that its soft edge blends over the rim colour, which
        // must already be there.
        if (r < dial + 1) colour = mix(colour, paint_dial(t, p, r, rgb(t.dial)), coverage(r - dial));
      }
      // Lighting from the height field.
      const double hx = height_at(t, {p.x + 1, p.y}) - height_at(t, {p.x - 1, p.y});
      const double hy = height_at(t, {p.x, p.y + 1}) - height_at(t, {p.x, p.y - 1});
      // The factor 9 sets how strong the relief looks. The 18 texel bevel changes by at most about
      // 0.167 over two texels, which gives 1.5 and tilts the normal by some 56 degrees.
      double nx = -hx * 9, ny = -hy * 9, nz = 1;
      const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= nl, ny /= nl, nz /= nl;
      const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
      // The half vector between the light and a viewer straight ahead at (0, 0, 1), for the
      // highlight.
      const double half_z = lz + 1, half_l = std::sqrt(lx * lx + ly * ly + half_z * half_z);
      const double specular = std::pow(std::max(0.0, (nx * lx + ny * ly + nz * half_z) / half_l), 30.0);
      const bool metal = (r < dial + bezel && r > dial) || t.style == FaceStyle::porthole || t.style == FaceStyle::helmet;
      // A flat area has a diffuse term of 0.66 and ends at 0.58 + 0.41, about 0.99, so it nearly
      // keeps its painted colour.
      colour = scale(colour, 0.58 + 0.62 * diffuse);
      colour = mix(colour, {255, 250, 236}, specular * (metal ? 0.55 : 0.22));
      // Standing in the water: darker toward the foot, lighter toward the top.
      colour = scale(colour, 0.82 + 0.18 * smooth(face_h, face_h - 70, p.y));
      colour = mix(colour, {255, 255, 255}, 0.06 * smooth(200, 0, p.y));
      // Under the dial's glass: a soft reflection up and left.
      if (r < dial) {
        // Position along the unit vector (-0.6, -0.8), from -1 to 1 across the dial. The
        // reflection starts at 0.45 and fades out again over the outer fifth of the radius.
        const double glint = ((p.x - dial_centre.x) * -0.6 + (p.y - dial_centre.y) * -0.8) / dial;
        colour = mix(colour, {255, 255, 255}, smooth(0.45, 0.9, glint) * smooth(dial, dial * 0.8, r) * 0.22);
      }
      uint8_t* o = &out.image.pixels[(size_t(py) * clock_face_width + px) * 4];
      // Colour is stored as it is, not multiplied by the opacity, so soft edges keep the object's
      // full colour.
      for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::lround(std::clamp(colour[c], 0.0, 255.0)));
      o[3] = uint8_t(std::lround(255 * std::clamp(opacity, 0.0, 1.0)));
    }
  }
  // The radius is divided by the width and by the height separately, because equal texel lengths
  // differ in u and v on a face that isn't square.
  out.dial = {float(dial_centre.x / face_w), float(dial_centre.y / face_h), float(dial / face_w), float(dial / face_h)};
  out.carving = {float(t.band[0] / face_w), float(t.band[1] / face_h), float(t.band[2] / face_w),
                 float(t.band[3] / face_h)};
  return out;
}

PlainImage paint_bubble_relief() {
  PlainImage relief{bubble_relief_width, bubble_relief_height,
                    std::vector<uint8_t>(size_t(bubble_relief_width) * bubble_relief_height)};
  for (uint32_t y = 0; y < bubble_relief_height; ++y) {
    for (uint32_t x = 0; x < bubble_relief_width; ++x) {
      const uint32_t sprite = x / 32;
      // Puts 0 at the sprite's centre, since 16 / 15.5 = 1.0323, and 1 at 15.5 texels from it. The
      // circle thus ends half a texel before the cell's border and doesn't touch its neighbour.
      const double u = (x % 32 + 0.5) / 15.5 - 1.0323, v = (y + 0.5) / 15.5 - 1.0323;
      const double r = std::sqrt(u * u + v * v);
      double value = 0;
      if (r < 1) {
        // A thin glass shell: a bright rim that thins toward the upper
        // left, a nearly clear middle, light gathered on the lower right
        // (the caustic of the light passing through), and a sharp
        // highlight up and left.
        const double rim = std::pow(smooth(0.42, 0.97, r), 1.6 + 0.15 * sprite) * (0.8 + 0.2 * (u + v + 1.4) / 2.8);
        // The highlight sits at (-0.36, -0.4) and gets tighter from sprite to sprite.
        const double hu = u + 0.36, hv = v + 0.4;
        const double highlight = std::exp(-(hu * hu + hv * hv) * (26.0 + 3.0 * sprite));
        // Wider than it is high, as v is weighted more than u.
        const double cu = u - 0.34, cv = v - 0.38;
        const double caustic = 0.35 * std::exp(-(cu * cu * 2.5 + cv * cv * 6.0) * 5.0);
        // The parts can add up to more than 1, hence the clamp. The factor 15.5 turns the radius
        // back into texels for the soft edge.
        value = std::clamp(0.1 + 0.85 * rim + highlight + caustic, 0.0, 1.0) * coverage((r - 1) * 15.5);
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
      // The row picks the face's ornament. The column only shifts the waves and the ripples; the
      // other ornaments are the same in all columns.
      const uint32_t row = y / etch_cell_height, column = x / etch_cell_width;
      const double u = (x % etch_cell_width + 0.5), v = (y % etch_cell_height + 0.5);
      const double mid = etch_cell_height / 2.0;
      double line = 1e9;
      switch (clock_face_themes[row].style) {
        case FaceStyle::porthole:  // waves
          line = std::abs(v - mid - 14 * std::sin(u / 16 + column));
          break;
        case FaceStyle::mantel:  // leaf chain
          // Repeats every 40 texels. Stretching v by 1.8 flattens the circle of radius 16 into a
          // leaf 32 wide and about 18 high.
          line = std::abs(std::hypot(std::fmod(u, 40) - 20, (v - mid) * 1.8) - 16);
          break;
        case FaceStyle::lily_pad:  // lily pads
          // The comparison counts as 0 or 1, so the left half has radius 20 and the right half 14,
          // which leaves a step between them.
          line = std::abs(std::hypot(std::fmod(u, 52) - 26, v - mid) - 20 + 6 * (std::fmod(u, 52) > 26));
          break;
        case FaceStyle::pebble:  // ripples
          // Rings 14 texels apart round the cell's middle, moved by 3 texels per column.
          line = std::abs(std::fmod(std::hypot(u - 128, v - mid) + column * 3, 14) - 7);
          break;
        case FaceStyle::scallop:  // scallops
          line = std::abs(std::hypot(std::fmod(u, 32) - 16, v - mid - 10) - 14);
          break;
        case FaceStyle::helmet:  // kelp strands
          line = std::abs(std::fmod(u + 10 * std::sin(v / 9), 24) - 12);
          break;
        case FaceStyle::bell_jar:  // jelly bells
          line = std::abs(std::hypot(std::fmod(u, 44) - 22, (v - mid + 8) * 1.4) - 18) + (v > mid + 14 ? 30 : 0);
          break;
      }
      const double border = std::min(v - 4, etch_cell_height - 4 - v);
      double value = coverage(line - 2.2);
      if (border < 2 && border > -1) value = std::max(value, coverage(std::abs(border) - 1.0));
      etch.pixels[size_t(y) * clock_etch_width + x] = uint8_t(std::lround(value * 255));
    }
  }
  return etch;
}

ClockPackInput make_clock_pack() {
  ClockPackInput pack;
  // Faces are stored by theme index, the same order in which the etch rows are painted.
  for (size_t f = 0; f < clock_face_count; ++f) pack.faces[f] = paint_clock_face(f);
  pack.relief = paint_bubble_relief();
  pack.etch = paint_clock_etch();
  return pack;
}

}  // namespace tidemere
