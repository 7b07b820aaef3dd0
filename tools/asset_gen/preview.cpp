/*
 * Renders the content on the CPU into a canvas of linear colour and depth, then encodes it as an
 * image. background fills the canvas first, including depth for the sand, and draw_mesh then tests
 * every fragment against that depth. Both share one camera and must use the same projection.
 * Opaque batches go before blended ones, because blended fragments read depth but do not write it.
 */
#include "tools/asset_gen/preview.h"

#include <algorithm>
#include <cmath>

#include "tools/asset_gen/raster.h"
#include "tools/asset_gen/reef_layouts.h"

namespace tidemere::asset_gen {

namespace {

// forward, right and up are unit length and at right angles, so plain dot products give view
// coordinates. tan_half is for the vertical half angle; aspect widens it for x.
struct Camera {
  Vec3 eye{0, 0.415f, 1.85f};
  Vec3 forward{0, -0.0638693f, -0.9979583f};
  Vec3 right{1, 0, 0};
  Vec3 up{0, 0.9979583f, -0.0638693f};
  float tan_half = std::tan(0.196f);
  float aspect = 16.0f / 9.0f;
};

// Texture colours are decoded to linear before lighting and blending; encode reverses this once,
// in to_image.
float decode(float v) { return std::pow(saturate(v), 2.2f); }
float encode(float v) { return std::pow(saturate(v), 1.0f / 2.2f); }

struct Canvas {
  int w, h;
  std::vector<Vec3> colour;  // linear
  std::vector<float> depth;
};

Vec4 sample(const Image& img, float u, float v) {
  return sample_wrap(img, u * static_cast<float>(img.width), v * static_cast<float>(img.height));
}

// Projects all vertices once, then shades triangle by triangle. A batch that does not belong to
// the requested pass is skipped, so callers can offer every batch in both passes.
void draw_mesh(Canvas& c, const Camera& cam, const AquariumContent& content, const ContentBatch& b, const Mat4& model,
               Vec3 tint, bool blended_pass) {
  const bool blended = b.blended != 0;
  if (blended != blended_pass) return;
  const Image& pigment = content.textures[b.pigment].image;
  struct P {
    Vec2 s;
    float inv_z;
    Vec3 world, normal;
    Vec2 uv;
    Vec3 vc;
  };
  std::vector<P> pts(b.mesh.vertices.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    const MeshVertex& v = b.mesh.vertices[i];
    const Vec3 w = transform_point(model, v.position);
    const Vec3 rel = w - cam.eye;
    // The clamp keeps the division finite for vertices at or behind the eye; triangles are not
    // clipped against a near plane.
    const float z = std::max(dot(rel, cam.forward), 1e-4f);
    const float nx = dot(rel, cam.right) / (z * cam.tan_half * cam.aspect), ny = dot(rel, cam.up) / (z * cam.tan_half);
    // y is flipped because row 0 is the top: ny = 1 lands on 0 and ny = -1 on c.h.
    pts[i] = {{(nx + 1) * 0.5f * static_cast<float>(c.w), (1 - ny) * 0.5f * static_cast<float>(c.h)}, 1.0f / z, w,
              normalize(transform_direction(model, v.normal)), v.uv, {v.colour.x, v.colour.y, v.colour.z}};
  }
  const Vec3 light = day_light;
  for (size_t t = 0; t + 2 < b.mesh.indices.size(); t += 3) {
    const P &a = pts[b.mesh.indices[t]], &p1 = pts[b.mesh.indices[t + 1]], &p2 = pts[b.mesh.indices[t + 2]];
    rasterise_triangle(a.s, p1.s, p2.s, c.w, c.h, [&](int x, int y, float w0, float w1, float w2) {
      // 1/z varies linearly across the screen while z does not. Halfway between depths 1 and 3, iz
      // is 2/3 and z is 1.5, not 2.
      const float iz = a.inv_z * w0 + p1.inv_z * w1 + p2.inv_z * w2;
      const float z = 1.0f / iz;
      const size_t idx = static_cast<size_t>(y) * c.w + x;
      if (z >= c.depth[idx]) return;
      // Weights each value by its vertex's 1/z. In the same example, a coordinate going from 0
      // (near) to 1 (far) gives 1/6 * 1.5 = 0.25 at the midpoint.
      auto persp = [&](float va, float vb, float vc) {
        return (va * a.inv_z * w0 + vb * p1.inv_z * w1 + vc * p2.inv_z * w2) * z;
      };
      const Vec2 uv{persp(a.uv.x, p1.uv.x, p2.uv.x), persp(a.uv.y, p1.uv.y, p2.uv.y)};
      const Vec4 pg = sample(pigment, uv.x, uv.y);
      const float alpha = pg.w * b.material[3];
      // Returning before the depth write leaves the holes of a cut-out open to whatever is drawn
      // behind. Kind 3 is exempt and stays solid.
      if (!blended && alpha < 0.48f && b.kind != 3) return;
      Vec3 n = normalize(a.normal * w0 + p1.normal * w1 + p2.normal * w2);
      const Vec3 world = a.world * w0 + p1.world * w1 + p2.world * w2;
      const Vec3 view = normalize(cam.eye - world);
      // Turned toward the viewer so that thin sheets are lit from both sides.
      if (dot(n, view) < 0) n = -n;
      const Vec3 vc = a.vc * w0 + p1.vc * w1 + p2.vc * w2;
      // A first material factor below 0.01 selects a special case: red is held at 0.02 and a tight
      // highlight is added further down.
      const Vec3 albedo = Vec3{decode(pg.x), decode(pg.y), decode(pg.z)} * vc * tint *
                          Vec3{b.material[0] < 0.01f ? 0.02f : b.material[0], b.material[1], b.material[2]};
      const float diffuse = std::max(0.0f, dot(n, light));
      // Direct light fades with depth: full at height 0.62 and above, about 0.5 at height 0.
      const float depth_tint = saturate(1.0f - (0.62f - world.y) * 0.8f);
      Vec3 lit = albedo * (Vec3{0.18f, 0.3f, 0.38f} + Vec3{0.95f, 0.92f, 0.85f} * (diffuse * depth_tint));
      if (b.material[0] < 0.01f) lit += Vec3{1, 1, 1} * std::pow(std::max(0.0f, dot(n, normalize(light + view))), 80.0f);
      // Starts at depth 1.6 and reaches its cap of 0.6 at 4.6, so distant meshes never vanish
      // entirely.
      const float fog = saturate((z - 1.6f) / 3.0f) * 0.6f;
      lit = lit * (1 - fog) + Vec3{0.02f, 0.12f, 0.22f} * fog;
      if (blended) {
        const float k = saturate(alpha);
        c.colour[idx] = c.colour[idx] * (1 - k) + lit * k;
      } else {
        c.colour[idx] = lit;
        c.depth[idx] = z;
      }
    });
  }
}

Canvas background(const AquariumContent& content, const Camera& cam, int width, int height, uint32_t shadow) {
  Canvas c{width, height, std::vector<Vec3>(static_cast<size_t>(width) * height),
           std::vector<float>(static_cast<size_t>(width) * height, 1e9f)};
  const Image& column = content.textures[0].image;
  const Image& grain = content.textures[2].image;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / width, v = (static_cast<float>(y) + 0.5f) / height;
      const Vec4 col = sample(column, 0.94f * u, v);
      Vec3 colour{decode(col.x), decode(col.y), decode(col.z)};
      const float ndx = 2 * u - 1, ndy = 1 - 2 * v;
      // The inverse of the projection in draw_mesh, taken through the pixel centre.
      const Vec3 d = normalize(cam.forward + (cam.right * (ndx * cam.aspect) + cam.up * ndy) * cam.tan_half);
      // Rays that are level or rising never meet the floor, and nearly level ones would give a
      // huge t; they keep the backdrop colour and the far depth.
      if (d.y < -1e-3f) {
        // Solves for height 0. Looking straight along forward, 0.415 / 0.0639 gives t of about
        // 6.5.
        const float t = -cam.eye.y / d.y;
        const Vec3 p = cam.eye + d * t;
        const Vec4 g = sample(grain, p.x / 0.174f, p.z / 0.174f);
        float s = 1;
        const float fu = (p.x - floor_x0) / (floor_x1 - floor_x0), fv = (p.z - floor_z0) / (floor_z1 - floor_z0);
        // Outside the baked rectangle s stays 1, which means no shadow. At s = 0 the factor below
        // is 0.35 + 0.65 * 0.44 = 0.636.
        if (fu >= 0 && fu < 1 && fv >= 0 && fv < 1) s = sample(content.textures[shadow].image, fu, fv).x;
        Vec3 sand = Vec3{decode(g.x), decode(g.y), decode(g.z)} * (0.35f + 0.65f * (1 - 0.56f * (1 - s)));
        const float fog = smooth01((t - 1.6f) / 2.15f);
        colour = sand * (1 - fog) + colour * fog;
        // Stores distance along forward rather than t, to match the z that draw_mesh compares.
        c.depth[static_cast<size_t>(y) * width + x] = dot(p - cam.eye, cam.forward);
      }
      c.colour[static_cast<size_t>(y) * width + x] = colour;
    }
  }
  return c;
}

Image to_image(const Canvas& c) {
  Image img(c.w, c.h);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const Vec3 v = c.colour[static_cast<size_t>(y) * c.w + x];
      img.set(x, y, {encode(v.x), encode(v.y), encode(v.z), 1});
    }
  return img;
}

Mat4 fish_matrix(float size, float yaw, Vec3 at) { return scale_matrix({size, size, size}) * rotation_y(yaw) * translation_matrix(at); }

void draw_fish(Canvas& c, const Camera& cam, const AquariumContent& content, uint32_t kind, const Mat4& m, bool blended) {
  for (const ContentBatch& b : content.batches)
    if (b.kind == kind) draw_mesh(c, cam, content, b, m, {1, 1, 1}, blended);
}

}  // namespace

// layout indexes content.layouts directly, so it must be in range.
Image preview_layout(const AquariumContent& content, int layout, int width, int height) {
  const Camera cam;
  const ReefLayout& l = content.layouts[layout];
  Canvas c = background(content, cam, width, height, l.shadow_texture);
  struct Swimmer {
    uint32_t kind;
    float size, yaw;
    Vec3 at;
  };
  const Swimmer school[] = {{1, 0.66f, 0.3f, {0.095f, 0.365f, 0.202f}}, {30, 0.65f, 2.8f, {-0.3f, 0.42f, -0.05f}},
                            {31, 0.67f, -0.4f, {0.35f, 0.33f, 0.05f}},  {32, 0.4f, 3.3f, {-0.1f, 0.2f, 0.16f}},
                            {33, 0.44f, 0.1f, {-0.42f, 0.28f, 0.1f}},   {33, 0.3f, 0.15f, {-0.36f, 0.31f, 0.0f}},
                            {34, 0.54f, 2.5f, {0.45f, 0.47f, -0.1f}}};
  // The floor mosaic: 6 x 4 tiles, every other one turned half a turn.
  for (int i = -2; i <= 1; ++i) {
    for (int j = -3; j <= 2; ++j) {
      // The bit test also works for negative sums: -5 & 1 is 1, where -5 % 2 would be -1. Adding o
      // to the offsets moves a tile with its corner at the origin back into its cell after the
      // half turn.
      const int o = (i + j) & 1;
      const Mat4 tile = rotation_y(static_cast<float>(o) * pi) *
                        translation_matrix({static_cast<float>(j + o) * 0.3f, 0, static_cast<float>(i + o) * 0.3f});
      draw_mesh(c, cam, content, content.batches[0], tile, {1, 1, 1}, false);
    }
  }
  // All opaque surfaces must be in the depth buffer before any fin blends over them. Blended
  // surfaces are not sorted among themselves; they mix in drawing order.
  for (int pass = 0; pass < 2; ++pass) {
    for (const ReefModule& m : l.modules) {
      Mat4 model;
      model.m = m.model;
      draw_mesh(c, cam, content, content.batches[m.batch], model, {m.tint[0], m.tint[1], m.tint[2]}, pass == 1);
    }
    for (const Swimmer& s : school) draw_fish(c, cam, content, s.kind, fish_matrix(s.size, s.yaw, s.at), pass == 1);
  }
  return to_image(c);
}

Image preview_fish_lineup(const AquariumContent& content, int width, int height) {
  Camera cam;
  // Set before background runs, since the backdrop and the fish both use it.
  cam.aspect = static_cast<float>(width) / static_cast<float>(height);
  Canvas c = background(content, cam, width, height, content.layouts[0].shadow_texture);
  // These match mesh_kind in the fish_species table.
  const uint32_t kinds[6] = {1, 30, 31, 32, 33, 34};
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 6; ++i) {
      // Two columns and three rows: i = 5 gives x = 0.15 and y = 0.25.
      const Vec3 at{-0.15f + 0.3f * static_cast<float>(i % 2), 0.47f - 0.11f * static_cast<float>(i / 2), 1.0f};
      draw_fish(c, cam, content, kinds[i], fish_matrix(0.55f, 0.35f, at), pass == 1);
    }
  }
  return to_image(c);
}

}  // namespace tidemere::asset_gen
