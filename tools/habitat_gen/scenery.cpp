/*
 * Builds the still models of a habitat, pairing a mesh in habitat units with a small painted
 * image, except that perch_rocks_model borrows its image from rocks_model. Shapes, places and
 * colours come from seeded hashes and noise, so equal input gives equal scenery. bed_height ties
 * the pieces together: bed_model meshes it, and rocks, plants, leaves, stems and shells stand on
 * it. shape_bed therefore has to fill the look's perches before any of these are built, and the
 * perches it hands back go to perch_rocks_model.
 */
#include "tools/habitat_gen/scenery.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/habitat_gen/shapes.h"

namespace tidemere::habitat_gen {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float wide_half = 720;  // scenery reaches past the reference frame for wide screens

// A strip in the picture plane through points; u across 0..1 (scaled into
// u0..u1), v from 1 at the first point to 0 at the last.
Mesh strip(const std::vector<V3>& points, const std::vector<float>& widths, float u0, float u1,
           const std::vector<float>& weights) {
  // Needs at least two points, because v divides by their number less one, and widths and weights
  // as long as points.
  Mesh mesh;
  for (size_t i = 0; i < points.size(); ++i) {
    const float v = 1 - float(i) / float(points.size() - 1);
    // The direction at a point comes from its two neighbours, and at either end from the one
    // neighbour there is, so the edges turn smoothly at bends.
    const V3 ahead = points[std::min(i + 1, points.size() - 1)], behind = points[i == 0 ? 0 : i - 1];
    float dx = ahead.x - behind.x, dy = ahead.y - behind.y;
    // The floor keeps the division finite when the neighbours differ only in z or coincide.
    const float l = std::max(std::hypot(dx, dy), 1e-6f);
    dx /= l, dy /= l;
    const float hw = 0.5f * widths[i];
    // The first vertex of a pair lies to the right of the direction of travel. Going straight up
    // with width 5, it sits at x + 2.5 and gets u0, and its partner at x - 2.5 gets u1.
    add_vertex(mesh, {points[i].x + dy * hw, points[i].y - dx * hw, points[i].z}, u0, v, weights[i]);
    add_vertex(mesh, {points[i].x - dy * hw, points[i].y + dx * hw, points[i].z}, u1, v, weights[i]);
  }
  // Point i owns vertices 2i and 2i + 1, so a quad joins two pairs. Before doubling, the triangles
  // run counter-clockwise seen from +z whichever way the path heads.
  for (uint32_t i = 0; i + 1 < points.size(); ++i) {
    const uint32_t a = 2 * i;
    add_triangle(mesh, a, a + 2, a + 3);
    add_triangle(mesh, a, a + 3, a + 1);
  }
  make_double_sided(mesh);
  return mesh;
}

// Stretches hash01 from 0..1 to -1..1. The second index picks an independent draw for the same
// item, so two properties that share an index would move together.
float jitter(int i, int j, uint32_t seed) { return hash01(i, j, seed) * 2 - 1; }

}  // namespace

// ---------------------------------------------------------------- backdrop

Model backdrop_model(const BackdropLook& look, float depth) {
  Model model;
  model.kind = 12;
  model.depth = depth;
  // Both edges lie a little outside the frame's -197..197, so the sheet's border stays out of the
  // picture.
  const float top = 215, bottom = -200;
  model.mesh = front_sheet(-wide_half, bottom, 2 * wide_half, top - bottom, 24, 8, [](float, float) { return 0.0f; });
  model.image = paint(1024, 288, [&](float u, float v) {
    // Turns a texel back into habitat units, v = 0 being the top as front_sheet lays it out, so
    // the sizes below are in the same units as the mesh.
    const float X = -wide_half + 2 * wide_half * u, Y = top - (top - bottom) * v;
    // With a ground_height of 0.25 the skyline averages -200 + 415 * 0.25, about -96, before noise
    // and a sine make it uneven.
    const float ground_top = bottom + (top - bottom) * look.ground_height +
                             22 * (fbm(u * 6, 0.5f, look.seed, 3, 6) - 0.5f) + 8 * std::sin(u * 17);
    const Rgba far = hex(look.far);
    // The far ground's skyline is soft over a few units, so it does not
    // step from texel to texel when the backdrop is magnified.
    const float ground = smoothstep(ground_top + 3, ground_top - 3, Y);
    Rgba land = shade(hex(look.ground), 0.8f + 0.35f * fbm(u * 60, v * 20, look.seed + 1, 4));
    if (look.style == BackdropStyle::Dunes)
      land = shade(land, 0.9f + 0.12f * std::sin(Y * 0.45f + 6 * fbm(u * 8, v * 4, look.seed, 3)));
    // At the skyline the land has the far colour and takes on its own over the 60 units below,
    // which reads as distance.
    land = mix(far, land, smoothstep(ground_top, ground_top - 60, Y));
    land.a = 1;
    // From 3 units below the skyline the ground hides everything, so the silhouettes need not be
    // worked out there.
    if (ground >= 1) return land;
    // Silhouettes share one colour, so only their opacity is gathered. Taking the maximum keeps
    // overlapping shapes from adding up to a darker patch.
    float cover = 0;
    switch (look.style) {
      case BackdropStyle::Roots:
        for (int k = 0; k < 9; ++k) {
          const float x0 = -650 + 160 * float(k) + 40 * jitter(k, 0, look.seed);
          // The sideways drift grows with the distance below the top edge, so roots spread as they
          // descend: 300 units down it reaches up to 75 either way.
          const float x = x0 + 30 * std::sin(Y * 0.02f + float(k)) + 0.25f * (top - Y) * jitter(k, 1, look.seed);
          const float w = 4 + 10 * smoothstep(0, top, Y);
          // A root hangs 150 to 300 units from the top, ending between Y = 65 and Y = -85, or
          // sooner where it meets the ground.
          if (Y > ground_top - 10 && std::fabs(X - x) < w && Y > top - 300 * (0.5f + 0.5f * hash01(k, 2, look.seed)))
            cover = 0.7f;
        }
        break;
      case BackdropStyle::Reeds:
        // Stems lean and bow, taper to their tips and have soft edges, so
        // they do not step from texel to texel.
        for (int k = 0; k < 60; ++k) {
          // Height above the local skyline, held at zero below it so the lean and bow start from
          // the foot.
          const float rise = std::max(0.0f, Y - ground_top);
          const float h = 120 + 260 * hash01(k, 2, look.seed);
          // Lean grows with height and bow with its square, so the curve shows mostly near the
          // tip. At 300 units up they add at most 36 and about 16.
          const float x = -700 + 1400 * hash01(k, 0, look.seed) + 0.12f * rise * jitter(k, 1, look.seed) +
                          0.00018f * rise * rise * jitter(k, 3, look.seed);
          const float half = 2.6f * (1 - 0.6f * std::min(rise / h, 1.0f));
          // The edge fades over 2 units, while a texel is 1440 / 1024, about 1.4 units wide, so
          // the fade spans more than one texel.
          const float edge = smoothstep(half + 1.4f, half - 0.6f, std::fabs(X - x));
          const float tip = smoothstep(h, h - 25, rise);
          cover = std::max(cover, 0.55f * edge * tip);
        }
        break;
      case BackdropStyle::Boulders:
        for (int k = 0; k < 14; ++k) {
          const float x = -700 + 100 * float(k) + 30 * jitter(k, 0, look.seed);
          const float r = 40 + 45 * hash01(k, 1, look.seed);
          // Dividing x by 1.4 widens the circle into a low ellipse. Its centre is 10 units under
          // the skyline, so a boulder looks seated in the ground.
          const float d = std::hypot((X - x) / 1.4f, Y - ground_top + 10);
          if (d < r) cover = std::max(cover, 0.8f * smoothstep(r, r - 6, d));
        }
        break;
      case BackdropStyle::KelpWall:
        for (int k = 0; k < 22; ++k) {
          const float x = -700 + 66 * float(k) + 25 * jitter(k, 0, look.seed) + 18 * std::sin(Y * 0.015f + float(k));
          if (std::fabs(X - x) < 3.5f) cover = std::max(cover, 0.6f);
          // Negative inside a blade. The centre line swings 14 units about the stipe, and the
          // half-width swells to 9 and shrinks to nothing, which splits the band into separate
          // blades.
          const float blade = std::fabs(X - x - 14 * std::sin(Y * 0.09f + float(k))) - 9 * std::fabs(std::sin(Y * 0.045f));
          if (blade < 0) cover = std::max(cover, 0.45f);
        }
        break;
      case BackdropStyle::Dunes:
      case BackdropStyle::Open:
        break;
    }
    // Drifting motes keep the water from looking empty.
    if (hash01(int(u * 700), int(v * 200), look.seed + 9) > 0.9985f) cover = std::max(cover, 0.35f);
    Rgba c = far;
    // Opacity falls from full at the skyline to 0.55 at the top, so silhouettes thin out toward
    // the light. Clear texels still carry the far colour, so blending between neighbours brings in
    // no other tint.
    c.a = cover * (0.55f + 0.45f * smoothstep(top, ground_top, Y));
    if (ground > 0) {
      c = mix(c, land, ground);
      // Set after the mix, so in the soft band the opacity is the larger of silhouette and ground
      // and no gap opens between them.
      c.a = std::max(cover, ground);
    }
    return c;
  });
  return model;
}

// ---------------------------------------------------------------- bed

namespace {

// z grows toward the viewer, so the front edge has the larger value and the bed is 420 units deep.
constexpr float bed_front = 175, bed_back = -245;

float own_bed_height(const BedLook& b, float x, float z) {
  // Small ripples everywhere; toward the back broad hills, so the bed's far
  // edge meets the water in a natural line.
  const float back = std::clamp((bed_front - z) / (bed_front - bed_back), 0.0f, 1.0f);
  // The offsets keep the noise coordinates positive over the whole bed, whose x starts at -720 and
  // z at -245.
  const float ripple = 7 * (fbm((x + 800) * 0.01f, (z + 300) * 0.01f, b.seed, 3) - 0.5f);
  // Squaring back leaves the front nearly untouched: halfway in, the hills have a quarter of their
  // strength. Subtracting 0.35 instead of 0.5 favours rises over dips.
  const float hills = b.hills * back * back * (fbm((x + 900) * 0.0035f, (z + 400) * 0.004f, b.seed + 7, 3) - 0.35f);
  // Perches play no part here, which lets shape_bed measure them against the unraised bed. With
  // the default look the slope alone climbs from -170 at the front to -44 at the back.
  return b.level + b.rise * (bed_front - z) + ripple + hills;
}

// The mound of one perch at (x, z): level on top, then a rounded slope.
float perch_mound(const Perch& p, float x, float z) {
  // Zero anywhere within the level radius, so the slope below starts at its rim.
  const float d = std::max(0.0f, std::hypot(x - p.x, z - p.z) - p.radius);
  constexpr float slope = 1.2f, round = 12.0f;
  // The hypot term leaves the rim without a crease and then nears a steady slope of 1.2. At d = 5
  // the drop is 1.2 * (13 - 12) = 1.2, at d = 16 it is 1.2 * (20 - 12) = 9.6. The rise counts only
  // behind the perch, so the perch point keeps its exact height.
  return p.height + p.rise * std::clamp(p.z - z, 0.0f, 2 * p.radius) - slope * (std::hypot(d, round) - round);
}

// Evenly spaced values from a to b plus the extra ones, sorted, without
// near-duplicates (the extras win).
std::vector<float> grid_lines(float a, float b, int steps, const std::vector<float>& extra) {
  std::vector<float> lines;
  for (int i = 0; i <= steps; ++i) {
    const float v = a + (b - a) * float(i) / float(steps);
    bool near_extra = false;
    for (float e : extra) near_extra = near_extra || std::fabs(e - v) < 0.3f * std::fabs(b - a) / float(steps);
    // The two ends stay even beside an extra line, because the sheet must reach its full extent.
    if (!near_extra || i == 0 || i == steps) lines.push_back(v);
  }
  for (float e : extra)
    if (e > std::min(a, b) && e < std::max(a, b)) lines.push_back(e);
  // Sorts in the direction from a to b. For the bed's depth, 175 down to -245, b - a is negative,
  // so the order is descending and row 0 is the front edge.
  std::sort(lines.begin(), lines.end(), [&](float u, float v) { return (u - v) * (b - a) < 0; });
  return lines;
}

}  // namespace

// The hollow of one perch: its level top, then rising walls; where a
// neighbour's mound would bury an animal the bed dips to it instead.
float perch_hollow(const Perch& p, float x, float z) { return 2 * p.height - perch_mound(p, x, z); }

// The bed is held between a mound and a hollow around a perch. For a height of -150, 16 units
// outside the radius, it must lie between -159.6 and -140.4. Hollows are applied after the mounds,
// so where two perches disagree the lower one wins.
float bed_height(const BedLook& b, float x, float z) {
  float y = own_bed_height(b, x, z);
  for (const Perch& p : b.perches) y = std::max(y, perch_mound(p, x, z));
  for (const Perch& p : b.perches) y = std::min(y, perch_hollow(p, x, z));
  return y;
}

// Replaces whatever perches the look held, so pass the full list in one call. A perch below the
// bed's own shape has a negative need and stays in the look, where bed_height digs a hollow for
// it. Those returned keep their order and leave the bed unraised.
std::vector<Perch> shape_bed(BedLook& look, std::vector<Perch> perches, float max_mound) {
  std::vector<Perch> high;
  look.perches.clear();
  for (Perch p : perches) {
    const float need = p.height - own_bed_height(look, p.x, p.z);
    if (need > max_mound) {
      high.push_back(p);
      continue;
    }
    look.perches.push_back(p);
  }
  return high;
}

Model perch_rocks_model(const BedLook& bed, const std::vector<Perch>& perches, uint32_t colour, uint32_t moss,
                        uint32_t seed) {
  std::vector<RockSpot> none;
  // An empty spot list yields just the kind and the painted stone, so these domes share the look
  // of the ordinary rocks.
  Model model = rocks_model(bed, none, colour, moss, seed);
  for (size_t i = 0; i < perches.size(); ++i) {
    const Perch& p = perches[i];
    // The foot is sunk 14 units below the bed at the perch, so the dome appears to grow out of it.
    const float ground = bed_height(bed, p.x, p.z) - 14;
    const float h = p.height - ground;
    // Wide enough for the resting place and in proportion to the height: a radius of 30 and h of
    // 100 give max(33, 45, 18) = 45. Halfway along the profile the dome has dropped only a quarter
    // of h, which keeps the crown broad.
    const float r = std::max({p.radius * 1.1f, 0.45f * h, 18.0f});
    // A dome whose pole is the perch: flat where the animal sits, rounding
    // down into the bed; the flanks are knobbly, the crown exact.
    Mesh rock = lathe_y(16, 9, [&](float t) { return V3{r * std::sin(0.5f * pi * t), p.height - h * t * t, 0}; },
                        [](float) { return 0.0f; });
    // Angle and distance are measured while the dome is still centred on the origin, so the move
    // to the perch has to come last.
    for (HabitatVertex& v : rock.vertices) {
      const float rr = std::hypot(v.position[0], v.position[2]);
      const float a = std::atan2(v.position[2], v.position[0]);
      // The factor is exactly 1 within a quarter of the radius and departs from it by up to 11
      // percent at the rim. Height is left alone, so the crown stays at the perch.
      const float k = 1 + 0.22f * smoothstep(0.25f * r, r, rr) *
                              (fbm(a * 1.6f + 9, v.position[1] * 0.03f, seed + uint32_t(i), 3) - 0.5f);
      v.position[0] = v.position[0] * k + p.x;
      v.position[2] = v.position[2] * k + p.z;
      // v runs from 0 at the crown to 1 at the foot, which puts the image's moss on top.
      v.uv = {0.5f + 0.5f * a / pi, std::clamp((p.height - v.position[1]) / std::max(h, 1.0f), 0.0f, 1.0f)};
    }
    append(model.mesh, rock);
  }
  return model;
}

Model bed_model(const BedLook& b) {
  Model model;
  model.kind = 3;
  // A skirt from below the frame's bottom up to the front edge, so no water
  // shows below the bed, then the bed to the back. Grid lines run through
  // every perch, so the mesh stands exactly where the animals rest.
  std::vector<float> perch_x, perch_z;
  for (const Perch& p : b.perches) perch_x.push_back(p.x), perch_z.push_back(p.z);
  const std::vector<float> xs = grid_lines(-wide_half, wide_half, 80, perch_x);
  std::vector<float> zs = grid_lines(bed_front, bed_back, 34, perch_z);
  const uint32_t columns = uint32_t(xs.size());
  // Row -1 is the bottom of the skirt: it shares the front edge's z but lies at -240.
  for (int row = -1; row < int(zs.size()); ++row) {
    const float z = row < 0 ? bed_front : zs[size_t(row)];
    for (float x : xs) {
      const float y = row < 0 ? -240.0f : bed_height(b, x, z);
      // Down the picture the texture follows depth and height together, so
      // the steep face of a mound is not one stretched row of texels.
      const float along = (bed_front - z) + 0.9f * std::max(0.0f, y - own_bed_height(b, x, z));
      // The skirt takes the first 3 percent of the texture. The extra 120 in the divisor leaves
      // room for mound height, so a flat bed ends near t = 0.78 and a mound can stretch further
      // before the clamp.
      const float t = row < 0 ? 0 : 0.03f + 0.97f * std::min(1.0f, along / (bed_front - bed_back + 120));
      add_vertex(model.mesh, {x, y, z}, (x + wide_half) / (2 * wide_half), t, 0);
    }
  }
  // The skirt adds one row to those in zs, so there are zs.size() bands of quads between them.
  for (uint32_t r = 0; r + 1 <= uint32_t(zs.size()); ++r)
    for (uint32_t c = 0; c + 1 < columns; ++c) {
      const uint32_t a = r * columns + c, up = a + columns;
      add_triangle(model.mesh, a, a + 1, up + 1);
      add_triangle(model.mesh, a, up + 1, up);
    }
  model.image = paint(512, 256, [&](float u, float v) {
    const float n = fbm(u * 64, v * 20, b.seed, 4);
    // Three tones are layered: dark where the noise is low, base above it, then light flecks from
    // a second, finer noise.
    Rgba c = mix(hex(b.dark), hex(b.base), smoothstep(0.25f, 0.6f, n));
    c = mix(c, hex(b.light), smoothstep(0.62f, 0.8f, fbm(u * 140, v * 44, b.seed + 1, 3)));
    switch (b.style) {
      case BedStyle::Sand:
        // The sine gives about 64 ripples across the bed, and the noise inside it bends them so
        // they do not run as straight lines.
        c = shade(c, 0.92f + 0.1f * std::sin(u * 400 + 9 * fbm(u * 10, v * 4, b.seed, 3)));
        break;
      case BedStyle::Pebbles:
      case BedStyle::Rocky: {
        const float cells = b.style == BedStyle::Pebbles ? 90 : 50;
        const float p = value_noise(u * cells * 2.5f, v * cells, b.seed + 4);
        // The noise decides where stones lie, and the hash of the cell gives one brightness per
        // cell, so neighbouring stones differ.
        if (p > 0.6f) c = mix(c, shade(hex(b.light), 0.7f + 0.5f * hash01(int(u * cells * 2.5f), int(v * cells), b.seed)), 0.8f);
        break;
      }
      case BedStyle::Leaf:
        if (value_noise(u * 180, v * 60, b.seed + 5) > 0.7f) c = mix(c, hex(0x6a3a12), 0.7f);
        break;
      case BedStyle::Mud:
      case BedStyle::Silt:
        break;
    }
    c.a = 1;
    return c;
  });
  return model;
}

// ---------------------------------------------------------------- rocks

Model rocks_model(const BedLook& bed, const std::vector<RockSpot>& spots, uint32_t colour, uint32_t moss, uint32_t seed) {
  Model model;
  model.kind = 0;
  for (size_t i = 0; i < spots.size(); ++i) {
    const RockSpot& r = spots[i];
    // Flattens the height to between 0.55 and 0.8 of the size.
    const float squash = 0.55f + 0.25f * hash01(int(i), 3, seed);
    Mesh rock = surface(18, 10, [&](float s, float t) {
      const float polar = pi * (1 - t), az = 2 * pi * s;
      // Adding i to the seed gives rocks with equal sizes different outlines.
      const float bump = 0.78f + 0.44f * fbm(s * 6, t * 3, seed + uint32_t(i), 3, 6);
      const float rr = r.size * bump;
      // The centre is raised by 0.6 of the flattened size, leaving about 0.4 below the bed. Size
      // 40 with squash 0.6 puts it 14.4 up and the underside near 9.6 under the surface.
      const V3 p{r.x + 1.2f * rr * std::sin(polar) * std::cos(az),
                 bed_height(bed, r.x, r.z) + squash * r.size * 0.6f - squash * rr * std::cos(polar),
                 r.z - 0.9f * rr * std::sin(polar) * std::sin(az)};
      return SurfacePoint{p, s, 1 - t, 0};
    });
    append(model.mesh, rock);
  }
  model.image = paint(256, 128, [&](float u, float v) {
    Rgba c = shade(hex(colour), 0.7f + 0.5f * fbm(u * 16, v * 8, seed, 5, 16));
    if (fbm(u * 40, v * 20, seed + 2, 3, 40) > 0.62f) c = shade(c, 0.8f);  // cracks and pits
    // Moss is full below v = 0.15 and gone above 0.45, with noise shifting that border by up to
    // 0.1 so it looks ragged.
    const float top = smoothstep(0.45f, 0.15f, v + 0.2f * (fbm(u * 12, v * 6, seed + 3, 3, 12) - 0.5f));
    c = mix(c, shade(hex(moss), 0.8f + 0.3f * fbm(u * 50, v * 25, seed + 4, 3, 50)), top * 0.85f);
    c.a = 1;
    return c;
  });
  return model;
}

// ---------------------------------------------------------------- plants

Model plants_model(const BedLook& bed, const std::vector<PlantSpot>& spots, BladeShape shape, uint32_t base,
                   uint32_t tip, uint32_t seed) {
  Model model;
  model.kind = 2;
  const float width = shape == BladeShape::Grass ? 5 : shape == BladeShape::Reed ? 3.5f : 9;
  for (size_t i = 0; i < spots.size(); ++i) {
    const PlantSpot& spot = spots[i];
    for (int k = 0; k < spot.blades; ++k) {
      // The offsets 50, 100 and 150 give position, height and lean separate draws, which holds for
      // up to 50 blades in a spot.
      const float x0 = spot.x + 14 * jitter(int(i), k, seed), z0 = spot.z + 10 * jitter(int(i), k + 50, seed);
      const float h = spot.height * (0.55f + 0.45f * hash01(int(i), k + 100, seed));
      const float lean = 0.5f * jitter(int(i), k + 150, seed);
      std::vector<V3> pts;
      std::vector<float> widths, weights;
      for (int j = 0; j <= 10; ++j) {
        const float s = float(j) / 10;
        // The foot is 3 units under the bed at the blade's own place, not the spot's, so no blade
        // floats on a slope. Squaring s makes it leave the ground upright: with h = 100 and lean
        // 0.5 it is 12.5 across at half height and 50 at the tip.
        pts.push_back({x0 + lean * h * s * s, bed_height(bed, x0, z0) - 3 + h * s, z0});
        // A ribbon keeps 70 percent of its width at the tip, the other shapes 15 percent.
        widths.push_back(width * (shape == BladeShape::Ribbon ? 1 - 0.3f * s : 1 - 0.85f * s));
        // The weight is zero at the root and rises slowly at first, to about 0.35 at half height
        // and 1 at the tip.
        weights.push_back(std::pow(s, 1.5f));
      }
      append(model.mesh, strip(pts, widths, 0, 1, weights));
    }
  }
  model.image = paint(32, 128, [&](float u, float v) {
    const float across = std::fabs(u - 0.5f) * 2;
    // strip puts v = 1 at the root, so the base colour belongs there and the tip colour at v = 0.
    Rgba c = mix(hex(tip), hex(base), v);
    c = shade(c, 0.85f + 0.2f * (1 - across) + 0.08f * std::sin(v * 90));
    if (across < 0.12f) c = shade(c, 1.12f);  // midrib
    c.a = smoothstep(1.0f, 0.7f, across);
    return c;
  });
  return model;
}

// ---------------------------------------------------------------- leaves

namespace {

// A leaf painting in cell `variant` of a 4-wide atlas: pointed oval, midrib, veins.
Rgba paint_leaf(float u, float v, int variant, uint32_t seed) {
  static constexpr uint32_t colours[4] = {0xb0601a, 0x8a4a16, 0xc88a2a, 0x6a3414};
  const float lx = (u - 0.5f) * 2, ly = v * 2 - 1;  // lx across, ly along
  // Half-width of the oval, 0.9 in the middle and zero at both ends. The max keeps a tiny negative
  // from rounding out of pow.
  const float half = 0.9f * std::pow(std::max(0.0f, 1 - ly * ly), 0.8f);
  Rgba c = shade(hex(colours[variant]), 0.8f + 0.35f * fbm(u * 12, v * 12, seed + uint32_t(variant), 3));
  if (std::fabs(lx) < 0.05f) c = shade(c, 1.2f);
  // Using the absolute lx mirrors the veins about the midrib, so they form chevrons. Adding 4
  // keeps the argument of fmod positive for any ly from -1 to 1.
  if (std::fabs(std::fmod(std::fabs(lx) * 2.2f + ly * 1.4f + 4, 0.45f) - 0.22f) < 0.02f) c = shade(c, 0.85f);
  c.a = std::fabs(lx) < half ? 1 : 0;
  return c;
}

Mesh leaf_mesh(V3 centre, float length, float yaw, float tilt, float curl, int variant, float weight) {
  // A flat sheet whose long sides turn up as a parabola: length 30 and curl 0.3 lift them 0.3 *
  // 0.25 * 30 = 2.25 units. The u range is the quarter of the atlas that belongs to the variant,
  // which must be 0 to 3.
  Mesh leaf = surface(4, 6, [&](float s, float t) {
    const float x = (s - 0.5f) * 0.6f * length, z = (t - 0.5f) * length;
    return SurfacePoint{{x, curl * (s - 0.5f) * (s - 0.5f) * length, z}, (float(variant) + s) / 4, t, weight};
  });
  make_double_sided(leaf);
  // The turns are made about the origin, so they come before the move. Tilting before the yaw lets
  // the slope point in a different direction for each yaw.
  rotate_x(leaf, tilt);
  rotate_y(leaf, yaw);
  translate(leaf, centre);
  return leaf;
}

}  // namespace

Model leaf_litter_model(const BedLook& bed, uint32_t seed) {
  Model model;
  model.kind = 4;
  for (int i = 0; i < 46; ++i) {
    // The range stays inside the bed's edges, so no leaf lies over open water.
    const float x = -700 + 1400 * hash01(i, 0, seed), z = -200 + 360 * hash01(i, 1, seed);
    const float len = 22 + 20 * hash01(i, 2, seed);
    append(model.mesh, leaf_mesh({x, bed_height(bed, x, z) + 2, z}, len, 6.28f * hash01(i, 3, seed),
                                 0.25f * jitter(i, 4, seed), 0.3f, i % 4, 0.0f));
  }
  // A few leaves drifting just under the surface.
  for (int i = 0; i < 7; ++i) {
    // Between 184 and 192, just inside the frame's top at 197. These carry weight 0.5, while the
    // leaves on the bed have 0.
    const float x = -600 + 1200 * hash01(i, 10, seed), z = -120 + 200 * hash01(i, 11, seed);
    append(model.mesh, leaf_mesh({x, 184 + 8 * hash01(i, 12, seed), z}, 26 + 10 * hash01(i, 13, seed),
                                 6.28f * hash01(i, 14, seed), 0.35f, 0.2f, i % 4, 0.5f));
  }
  model.image = paint(256, 64, [&](float u, float v) {
    // At u = 1 the product is 4, so the clamp keeps the variant within the atlas.
    const int variant = std::min(3, int(u * 4));
    return paint_leaf(u * 4 - float(variant), v, variant, seed);
  });
  return model;
}

namespace {

// A stem from the bed up through the hold points (sorted by height) to
// (top x, top y), standing a little behind the holds.
std::vector<V3> climbing_stem(const BedLook& bed, std::vector<V3> holds, float top_y, float behind) {
  // Sorts a copy, so the caller's order is kept. There must be at least one hold, since the ends
  // are read next.
  std::sort(holds.begin(), holds.end(), [](V3 a, V3 b) { return a.y < b.y; });
  const V3 first = holds.front(), last = holds.back();
  // The whole stem stands at one depth, taken from the lowest hold, so holds should lie at similar
  // z.
  const float z = first.z - behind;
  // Sideways travel per unit of height between the lowest and highest hold. A single hold, or
  // holds at one height, get a slight fixed lean instead of a division by zero.
  const float lean = holds.size() > 1 && last.y > first.y ? (last.x - first.x) / (last.y - first.y) : 0.1f;
  const float base_y = bed_height(bed, first.x, z);
  std::vector<V3> pts;
  const int below = 5;
  // Starts 4 units under the bed and stops a fifth short of the first hold, which the next loop
  // adds itself, so no point appears twice.
  for (int j = 0; j < below; ++j) {
    const float y = base_y - 4 + (first.y - base_y + 4) * float(j) / below;
    pts.push_back({first.x + lean * (y - first.y), y, z});
  }
  for (const V3& h : holds) pts.push_back({h.x, h.y, z});
  const int above = 6;
  for (int j = 1; j <= above; ++j) {
    const float y = last.y + (top_y - last.y) * float(j) / above;
    // The lean eases to half by the top. With lean 0.2 and 60 units to go, the stem ends 6 units
    // aside instead of 12.
    pts.push_back({last.x + lean * (y - last.y) * (1 - 0.5f * float(j) / above), y, z});
  }
  return pts;
}

}  // namespace

Model lily_pads_model(const BedLook& bed, const std::vector<V3>& holds, uint32_t seed) {
  Model model;
  model.kind = 4;
  // The first eleven pads are spread across the width. The twelfth is the climbers' and takes its
  // x and z from the stem, so that path has to be made before the pad.
  for (int i = 0; i < 12; ++i) {
    float x = -680 + 1360 * (float(i) + 0.5f) / 11 + 40 * jitter(i, 0, seed);
    float z = -140 + 220 * hash01(i, 1, seed);
    const float r = 36 + 26 * hash01(i, 2, seed);
    const float y = 178 + 12 * hash01(i, 3, seed);
    std::vector<V3> pts;
    if (i == 11) {
      // The climbers' stem, its pad above the highest of them.
      if (holds.empty()) break;
      pts = climbing_stem(bed, holds, y, 3.5f);
      x = pts.back().x, z = pts.back().z;
    }
    // The pad: a disc with a notch, tilted so its underside shows.
    Mesh pad = surface(20, 4, [&](float s, float t) {
      // The angle leaves out 0.36 radians in all, about 21 degrees, which is the notch.
      const float a = 0.18f + (2 * pi - 0.36f) * s, rr = r * t;
      return SurfacePoint{{rr * std::cos(a), 1.5f * t * t, -rr * std::sin(a)}, 0.5f + 0.48f * t * std::cos(a),
                          0.5f + 0.48f * t * std::sin(a), 0.15f * t};
    });
    make_double_sided(pad);
    // The turn comes before the tilt, the reverse of leaf_mesh, so pads with different notch
    // directions still lean the same way toward the viewer.
    rotate_y(pad, 6.28f * hash01(i, 4, seed));
    rotate_x(pad, -0.22f);
    translate(pad, {x, y, z});
    append(model.mesh, pad);
    // The stem down to the bed, u and v in the atlas corner that holds stem colour.
    const float base_y = bed_height(bed, x, z);
    // Skipped for the climbers' stem, whose points are already there. The sway shrinks to zero at
    // s = 1, so a stem meets its pad in the centre.
    for (int j = 0; i != 11 && j <= 8; ++j) {
      const float s = float(j) / 8;
      pts.push_back({x + 20 * std::sin(s * 3 + float(i)) * (1 - s), base_y + (y - base_y) * s, z});
    }
    Mesh stem = tube(pts, std::vector<float>(pts.size(), i == 11 ? 3.2f : 2.2f), std::vector<float>(pts.size(), 0.0f), 5);
    // At (0.02, 0.02) the painted radius is about 1.41, beyond the 1.02 where the image switches
    // to stem colour.
    for (HabitatVertex& v : stem.vertices) v.uv = {0.02f, 0.02f};
    append(model.mesh, stem);
  }
  model.image = paint(256, 256, [&](float u, float v) {
    const float dx = (u - 0.5f) / 0.48f, dy = (v - 0.5f) / 0.48f, r = std::hypot(dx, dy);
    if (r > 1.02f) return hex(0x4a5a28);  // stems
    // Underside: reddish green with radiating veins, paler at the rim.
    const float a = std::atan2(dy, dx);
    Rgba c = mix(hex(0x6a3a2a), hex(0x587a30), smoothstep(0.2f, 0.95f, r));
    c = shade(c, 0.85f + 0.25f * fbm(u * 20, v * 20, seed, 3));
    // sin(a * 13) crosses zero 26 times around the circle, giving 26 veins.
    if (std::fabs(std::sin(a * 13)) < 0.12f) c = shade(c, 1.25f);
    c.a = 1;
    return c;
  });
  return model;
}

Model kelp_model(const BedLook& bed, const std::vector<V3>& holds, uint32_t seed) {
  Model model;
  model.kind = 4;
  // Clingers hold a young stipe that rises past them and bends away above.
  for (size_t h = 0; h < holds.size(); ++h) {
    const V3 p = holds[h];
    const float z = p.z - 2.5f, base_y = bed_height(bed, p.x, z);
    const float top = p.y + 60 + 40 * hash01(int(h), 30, seed);
    std::vector<V3> pts;
    std::vector<float> weights;
    for (int j = 0; j <= 10; ++j) {
      const float y = base_y - 3 + (top - base_y + 3) * float(j) / 10;
      // Zero up to the hold, so the stipe stands straight at the clinger's x, and both bend and
      // weight begin above it.
      const float above = std::max(0.0f, y - p.y);
      // Neighbouring stipes bend to opposite sides. At 80 units above the hold the shift is 0.004
      // * 6400 = 25.6.
      pts.push_back({p.x + 0.004f * above * above * (h % 2 ? 1.0f : -1.0f), y, z});
      weights.push_back(0.6f * above / std::max(top - p.y, 1.0f));
    }
    Mesh stem = tube(pts, std::vector<float>(pts.size(), 2.6f), weights, 5);
    for (HabitatVertex& v : stem.vertices) v.uv = {0.04f, v.uv[1]};
    append(model.mesh, stem);
  }
  for (int i = 0; i < 9; ++i) {
    const float x0 = -660 + 1320 * (float(i) + 0.5f) / 9 + 50 * jitter(i, 0, seed);
    const float z0 = -170 + 150 * hash01(i, 1, seed);
    const float base_y = bed_height(bed, x0, z0);
    std::vector<V3> stipe;
    for (int j = 0; j <= 16; ++j) {
      const float s = float(j) / 16;
      // The sway is multiplied by s, so the foot stays put, and the top at 215 passes out of the
      // frame.
      stipe.push_back({x0 + 30 * std::sin(s * 4 + float(i)) * s, base_y + (215 - base_y) * s, z0});
    }
    std::vector<float> weights;
    for (size_t j = 0; j < stipe.size(); ++j) weights.push_back(float(j) / 16);
    Mesh stem = tube(stipe, std::vector<float>(stipe.size(), 3.0f), weights, 5);
    for (HabitatVertex& v : stem.vertices) v.uv = {0.04f, v.uv[1]};
    append(model.mesh, stem);
    // Blades every so often, each with a gas float at its base.
    for (int b = 1; b < 16; b += 1) {
      const V3 p = stipe[size_t(b)];
      const float side = (b % 2) ? 1.0f : -1.0f, len = 55 + 30 * hash01(i, b, seed);
      std::vector<V3> pts;
      std::vector<float> widths, ws;
      for (int j = 0; j <= 8; ++j) {
        const float s = float(j) / 8;
        // Blades alternate sides, and the z offset of 4 puts right-hand ones in front of the stipe
        // and left-hand ones behind it.
        pts.push_back({p.x + side * len * s, p.y + len * 0.55f * s - 12 * s * s, p.z + 4 * side});
        // Widest at s = 0.35 with 17 units, then narrowing to 2 from s = 0.85 on.
        widths.push_back(15 * std::sin(pi * std::min(1.0f, 0.15f + s)) + 2);
        ws.push_back(std::min(1.0f, 0.7f * float(b) / 16 + 0.3f * s));
      }
      append(model.mesh, strip(pts, widths, 0.12f, 1.0f, ws));
      // The float takes the same weight as the stipe's point b, so the two stay matched.
      Mesh bulb = ellipsoid({p.x + side * 4, p.y + 2, p.z + 4 * side}, {4, 5, 4}, 6, 4, float(b) / 16);
      for (HabitatVertex& v : bulb.vertices) v.uv = {0.04f, 0.5f};
      append(model.mesh, bulb);
    }
  }
  model.image = paint(128, 128, [&](float u, float v) {
    if (u < 0.1f) return shade(hex(0x7a5a1c), 0.9f + 0.2f * fbm(u * 20, v * 30, seed, 3));
    // Zero on the blade's midline at u = 0.56 and 1 at both edges, 0.12 and 1.0, matching the u
    // range given to strip. Below 0.1 the image holds stem colour.
    const float across = std::fabs((u - 0.56f) / 0.44f);
    Rgba c = mix(hex(0xc09028), hex(0x8a6418), across);
    c = shade(c, 0.85f + 0.2f * std::sin(v * 60 + across * 8) * 0.5f + 0.15f * fbm(u * 30, v * 30, seed + 1, 3));
    c.a = smoothstep(1.0f, 0.8f, across);
    return c;
  });
  return model;
}

Model shells_model(const BedLook& bed, uint32_t seed) {
  Model model;
  model.kind = 4;
  for (int i = 0; i < 30; ++i) {
    const float x = -690 + 1380 * hash01(i, 0, seed), z = -180 + 340 * hash01(i, 1, seed);
    const int variant = i % 4;
    const float r = 6 + 7 * hash01(i, 2, seed);
    // The variant also sets the proportions: 2 is nearly flat, and 1 is narrow from front to back.
    // The shell is made at the origin so that rotate_y spins it about its own centre.
    Mesh shell = ellipsoid({0, 0, 0}, {r, variant == 2 ? r * 0.2f : r * 0.45f, r * (variant == 1 ? 0.55f : 0.9f)}, 10, 6, 0);
    for (HabitatVertex& v : shell.vertices) v.uv = {(float(variant) + v.uv[0]) / 4, v.uv[1]};
    rotate_y(shell, 6.28f * hash01(i, 3, seed));
    // The centre is 1.5 above the bed, so part of the shell sinks in: at r = 10 a half-height of
    // 4.5 leaves 3 below the surface.
    translate(shell, {x, bed_height(bed, x, z) + 1.5f, z});
    append(model.mesh, shell);
  }
  model.image = paint(256, 64, [&](float u, float v) {
    const int variant = std::min(3, int(u * 4));
    const float s = u * 4 - float(variant);
    Rgba c;
    switch (variant) {
      case 0:  // scallop: radial ribs
        // The stripes and petals use whole numbers of cycles in s, here 14, so these patterns join
        // up where s wraps around the shell.
        c = mix(hex(0xe8b890), hex(0xc06848), 0.5f + 0.5f * std::sin(s * 2 * pi * 14));
        break;
      case 1:  // spiral whelk
        c = mix(hex(0xf0e0c8), hex(0x9a6a40), smoothstep(0.3f, 0.7f, std::sin(s * 2 * pi * 3 + v * 20)));
        break;
      case 2:  // sand dollar with its five-petal star
        c = std::cos(s * 2 * pi * 5) > 0.6f && v < 0.45f ? hex(0xb8a890) : hex(0xe8dcc4);
        break;
      default:  // cowrie: glossy and spotted
        c = value_noise(s * 20, v * 10, seed) > 0.65f ? hex(0x5a3a20) : hex(0xd8b888);
        break;
    }
    c = shade(c, 0.88f + 0.2f * fbm(u * 40, v * 20, seed + 2, 3));
    c.a = 1;
    return c;
  });
  return model;
}

Model light_shafts_model(uint32_t kind, float depth, uint32_t colour, uint32_t seed) {
  Model model;
  model.kind = kind;
  model.depth = depth;
  for (int i = 0; i < 9; ++i) {
    const float x = -330 + 660 * (float(i) + 0.5f) / 9 + 30 * jitter(i, 0, seed);
    const float w = 24 + 50 * hash01(i, 1, seed), slant = 0.35f + 0.1f * jitter(i, 2, seed);
    // One unit of z between shafts keeps overlapping ones from sharing a plane. Over the 370 units
    // of descent a slant of 0.35 carries the foot about 130 to the left.
    std::vector<V3> pts{{x, 205, float(i)}, {x - slant * 370, -165, float(i)}};
    append(model.mesh, strip(pts, {w, w * 2.2f}, 0, 1, {0.0f, 1.0f}));
  }
  model.image = paint(64, 128, [&](float u, float v) {
    Rgba c = hex(colour);
    const float across = std::fabs(u - 0.5f) * 2;
    // v is 1 at the surface end, so squaring it leaves a quarter of the strength halfway down and
    // none at the foot.
    c.a = 0.22f * smoothstep(1.0f, 0.3f, across) * v * v * (0.75f + 0.5f * fbm(u * 6, v * 3, seed, 3));
    return c;
  });
  return model;
}

}  // namespace tidemere::habitat_gen
