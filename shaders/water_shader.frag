#version 450
// vertex: fullscreen
// The water body and the sand bed, painted by one full-screen triangle
// before anything else: open water with drifting light shafts, the ripple
// sheet of the surface seen from below, and the sand with its grain,
// relief, dancing caustics, the reef's baked shadow and the fish's live
// shadow, all fading into the blue distance.
//
// Texture conventions (what the content generator paints):
// - column_map, ripple_map, grain_map, sand_plate are display-encoded colour.
// - grain_response: rg = sand normal in tile space (0.5 = flat), b = albedo
//   response (0.5 = neutral), a unused.
// - sand_relief: rg = relief normal (0.5 = flat), b = cavity (0.5 =
//   neutral), a = sparkle mask.
// - grain_map and grain_response tile every 0.174 units (0.285 in older
//   packs) in coordinates turned by 11.3 degrees; sand_relief every twice
//   that, in the same coordinates.
// - bed_irradiance: red = day, green = night caustic change, stored as
//   (255 v - 128) / 115.

layout(location = 0) in vec2 in_uv;

layout(std140, binding = 0, row_major) uniform water_frame {
  vec4 _609_eye_t;
  vec4 _609_right_aspect;
  vec4 _609_up_fov;
  vec4 _609_forward_dir;
  mat4 _609_floor_light_projection;
  mat4 _609_water_vp;
  vec4 _609_water_options;
  vec4 _609_water_light;
  vec4 _609_water_grade;
  vec4 _609_sand_grade;
};

layout(binding = 0) uniform sampler2D column_map;
layout(binding = 1) uniform sampler2D ripple_map;
layout(binding = 2) uniform sampler2D grain_map;
layout(binding = 3) uniform sampler2D caustic_map;
layout(binding = 4) uniform sampler2D reef_shadow;
layout(binding = 5) uniform sampler2D water_swimmer_map;
layout(binding = 6) uniform sampler2D water_detail_map;
layout(binding = 7) uniform sampler2D grain_response;
layout(binding = 8) uniform sampler2D night_ripples;
layout(binding = 9) uniform sampler2D sand_plate;
layout(binding = 10) uniform sampler2D sand_relief;
layout(binding = 11) uniform sampler2D bed_irradiance;
layout(binding = 12) uniform sampler2D shaft_map;  // the shafts' strength over the screen (bit 16 paints it)
layout(binding = 13) uniform sampler2D bed_depth_map;  // the bed's depth, one texel a pixel (bit 64 paints it)

// Which parts this variant paints (bits): 1 the surface seen from below,
// 2 the sand bed, 4 the depth. The whole stage paints all three; the
// software rasteriser, which runs both sides of every branch, draws the
// rows above the horizon with the surface alone and the rows below with the
// sand alone, after the reef has taken its pixels. Every variant computes
// its part exactly as the whole stage does. Bit 8 marks rows whose bed lies
// beyond the fog's end everywhere, where the sand shows only the water
// column it is fogged into. Bit 16: the variant paints only the light
// shafts' strength (a third of their sum), into a small map over the
// screen; bit 32: the variant reads the shafts from that map. The shafts
// vary over tens of pixels, so a map a sixteenth of the screen's size,
// filtered, stands for three reads of every pixel. Bit 64 (with 4): the
// variant paints the bed's depth into a colour target the frame's size, the
// four bytes of the float as the four channels; bit 128: the variant writes
// the depth stored there. The camera never moves and the relief stands
// still, so that depth is painted once for a frame size and copied after.
layout(constant_id = 0) const int water_parts = 7;
const bool paint_surface = (water_parts & 1) != 0;
const bool paint_sand = (water_parts & 2) != 0;
const bool write_depth = (water_parts & 4) != 0;
const bool fogged_bed = (water_parts & 8) != 0;
const bool shafts_only = (water_parts & 16) != 0;
const bool shafts_from_map = (water_parts & 32) != 0;
const bool depth_to_map = (water_parts & 64) != 0;
const bool depth_from_map = (water_parts & 128) != 0;


layout(location = 0) out vec4 out_colour;

const float surface_height = 0.62;

float smooth01(float x) { return x * x * (3.0 - 2.0 * x); }

// c^2.2 for texels (0..1) within 3e-6, from square roots instead of a pow.
vec3 decode_exact(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  vec3 c2 = c * c;
  vec3 r2 = sqrt(c);
  vec3 r4 = sqrt(r2);
  return c2 * (0.083034573 + 1.0609641 * r4 - 0.15762403 * r2 + 0.013627708 * c);
}

// c^2.2 within about 2%, without the exp/log pair of a pow.
vec3 decode(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return c * c * (0.7 + 0.3 * c);
}

// c^(1/2.2) for c in 0..4 (larger values are clamped; the highlight
// shoulder has already saturated there) within 0.0009, from square roots: a
// pow is an exp/log pair per channel, the costliest maths a software
// rasteriser runs per pixel.
vec3 display_encode(vec3 c) {
  c = clamp(c, 0.0, 4.0);
  vec3 r2 = sqrt(c);
  vec3 r4 = sqrt(r2);
  return 0.050289449 * r4 + 1.1651123 * r2 - 0.32420556 * r2 * r4 + 0.13397962 * c - 0.025182454 * c * r4;
}

vec3 grade(vec3 c, vec4 g) {
  c = display_encode(max(c * g.z, vec3(0.0)));
  float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = vec3(l) + g.y * (c - vec3(l));
  c = max(vec3(0.45) + (c - vec3(0.45)) * g.x, vec3(0.0));
  return min(c, vec3(0.81)) + 0.19 * (vec3(1.0) - exp(-7.59313 * max(c - vec3(0.81), vec3(0.0))));
}

float sand_relief_height(vec2 p) {
  return 0.0035 * sin(11.0 * p.x + 2.1 * sin(4.1 * p.y)) + 0.0024 * cos(17.0 * p.y - 5.7 * p.x) +
         0.0012 * sin(32.0 * p.x + 19.0 * p.y);
}

// The relief's normal from its analytic slope.
vec3 sand_relief_normal(vec2 p) {
  float u = 11.0 * p.x + 2.1 * sin(4.1 * p.y);
  float v = 17.0 * p.y - 5.7 * p.x;
  float w = 32.0 * p.x + 19.0 * p.y;
  float cu = 0.0035 * cos(u), sv = 0.0024 * sin(v), cw = 0.0012 * cos(w);
  float dx = 11.0 * cu + 5.7 * sv + 32.0 * cw;
  float dz = 8.61 * cos(4.1 * p.y) * cu - 17.0 * sv + 19.0 * cw;
  return normalize(vec3(-dx, 1.0, -dz));
}

vec2 floor_coordinates(vec2 p) { return vec2((p.x + 1.2) / 2.4, (p.y + 0.95) / 1.6); }

// Where a point's light entered the water: carried along the light up to
// the surface plane.
vec2 carried_to_surface(vec3 p, vec3 L) { return p.xz + (surface_height - p.y) * L.xz / L.y; }

float moon_pool(vec3 p, vec3 L) {
  float depth = max(0.0, surface_height - p.y);
  vec2 q = carried_to_surface(p, L) - vec2(0.34, 0.02);
  float gx = q.x / (0.44 + 0.12 * depth);
  float gz = q.y / (0.55 + 0.12 * depth);
  return exp(-(gx * gx + gz * gz));
}

// One of the three layers of drifting light shafts along a view ray.
float light_shaft(vec3 eye, vec3 d, float t, int i) {
  const vec2 day_slope = vec2(-0.511905, 0.404762);
  vec3 p = eye + d * (1.5 + 0.68 * float(i));
  vec2 s = p.xz + (surface_height - p.y) * day_slope;
  vec2 coord = s * 0.73 + vec2(0.011, 0.004) * t + vec2(0.37 * float(i), 0.0);
  return textureLod(water_detail_map, coord, 4.3).r;
}

// Open water: the painted column plus slowly drifting light shafts.
vec3 water_column(vec2 u, vec3 eye, vec3 d, float t, vec3 L, float n) {
  vec3 column = decode_exact(texture(column_map, vec2(0.94 * u.x, 1.0 - u.y)).rgb);
  vec3 shafts = vec3(0.0);
  if (shafts_from_map) {
    shafts = 3.0 * texture(shaft_map, vec2(u.x, 1.0 - u.y)).r * vec3(0.001, 0.019, 0.026);
  } else {
    for (int i = 0; i < 3; ++i) shafts += light_shaft(eye, d, t, i) * vec3(0.001, 0.019, 0.026);
  }
  float rise = 0.6 + 5.5 * u.y * u.y;
  column += shafts * _609_water_options.x * rise * (1.0 - 0.85 * n);
  if (n > 0.0) {
    float g = moon_pool(eye + d * 2.08, L);
    vec3 night = column * vec3(0.08, 0.115, 0.23) + g * vec3(0.022, 0.05, 0.095);
    column = mix(column, night, n);
  }
  return column;
}

vec3 water_surface(vec3 eye, vec3 d, vec3 column, float t, vec3 L, float n) {
  float s = (surface_height - eye.y) / d.y;
  vec3 p = eye + d * s;
  p.y += 0.004 * sin(1.3 * t + 3.0 * p.x) * sin(0.9 * t + 2.0 * p.z);
  s = (p.y - eye.y) / d.y;
  p = eye + d * s;
  float fade = 1.0 - smoothstep(2.6, 7.3, s);
  vec3 r1 = decode(texture(ripple_map, p.xz * 0.9 + vec2(0.013, 0.008) * t).rgb);
  vec3 r2 = decode(texture(ripple_map, p.xz * 1.37 + vec2(-0.011, 0.007) * t + vec2(0.5)).rgb);
  vec3 ripple = r1 * r2 * 2.0;
  vec3 day = column + ripple * vec3(0.55, 0.8, 0.85) * fade * 0.55;
  vec3 colour = day;
  if (n > 0.0) {
    vec3 glint = decode(texture(night_ripples, p.xz * 1.1 + vec2(0.006, -0.004) * t).rgb);
    vec3 refracted = refract(-L, vec3(0.0, 1.0, 0.0), 1.0 / 1.333);
    float facing = max(dot(d, -refracted), 0.0);
    // Whole powers by squaring: the exp/log pair of pow is costly here.
    float f2 = facing * facing;
    float f4 = f2 * f2;
    float f8 = f4 * f4;
    float f16 = f8 * f8;
    float glow = f16 * f16 * f16 * 0.5 + f8 * 0.08;
    vec3 moon = vec3(0.55, 0.68, 0.9);
    vec3 night = column + (glint * 0.3 * (0.4 + 2.5 * glow) * fade + glow) * moon * 0.3;
    colour = mix(day, night, n);
  }
  return colour;
}

// Mean-depth soft fish shadow: only points behind the casters darken.
float fish_shadow(vec3 p) {
  vec4 lp = vec4(p, 1.0) * _609_floor_light_projection;
  vec3 q = lp.xyz / lp.w;
  vec2 tc = vec2(0.5 + 0.5 * q.x, 0.5 - 0.5 * q.y);
  if (tc.x < 0.0 || tc.x > 1.0 || tc.y < 0.0 || tc.y > 1.0) return 1.0;
  vec2 m = texture(water_swimmer_map, tc).rg;
  float mean = m.g / max(m.r, 0.0039);
  float amount = m.r * smooth01(clamp((q.z - mean - 0.004) * 31.25, 0.0, 1.0));
  return 1.0 - 0.91 * amount;
}

float caustic_change(vec3 p, vec3 L, float t, float n) {
  vec2 c = floor_coordinates(carried_to_surface(p, L));
  if (_609_water_options.w > 1.5) {
    float q = mod(t, 12.0) * 5.33333;
    float f0 = floor(q);
    float f1 = mod(f0 + 1.0, 64.0);
    float blend = q - f0;
    vec2 cell = fract(c);
    vec2 rate = max(abs(dFdx(c)), abs(dFdy(c)));
    float lod = min(2.0, log2(max(1.0, 120.0 * max(rate.x, rate.y))));
    vec2 a0 = (vec2(mod(f0, 8.0), floor(f0 / 8.0)) * 128.0 + 4.0 + cell * 120.0) / 1024.0;
    vec2 a1 = (vec2(mod(f1, 8.0), floor(f1 / 8.0)) * 128.0 + 4.0 + cell * 120.0) / 1024.0;
    vec2 v = mix(textureLod(bed_irradiance, a0, lod).rg, textureLod(bed_irradiance, a1, lod).rg, blend);
    float stored = mix(v.r, v.g, n);
    return (255.0 * stored - 128.0) / 115.0;
  }
  vec2 w = carried_to_surface(p, L);
  float a = texture(caustic_map, w * 2.3 + vec2(0.021, 0.013) * t).r;
  float b = texture(caustic_map, w * 1.7 + vec2(-0.017, 0.019) * t + vec2(0.31, 0.57)).r;
  float detail = texture(water_detail_map, w * 0.6 + vec2(0.004, 0.0) * t).r;
  return (min(a, b) * 2.4 - 0.45) * (0.6 + 0.8 * detail * _609_water_options.x);
}

vec3 tile_normal(vec2 encoded, mat2 to_world) {
  vec2 xz = to_world * (encoded * 2.0 - 1.0);
  return normalize(vec3(xz.x, sqrt(max(1.0 - dot(xz, xz), 0.05)), xz.y));
}

vec3 sand(vec2 u, vec3 p, float distance, float t, vec3 L, float n) {
  vec2 ndc = 2.0 * u - 1.0;
  bool textured = _609_water_options.y > 0.5;
  bool plated = _609_water_options.z > 0.5;
  bool relief = _609_water_options.w > 0.5;

  const float angle = 0.197222;  // 11.3 degrees
  mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
  mat2 back = transpose(turn);
  float tile = plated ? 0.174 : 0.285;
  vec2 tc = (turn * p.xz) / tile;

  vec3 albedo;
  float diffuse;
  if (textured) {
    albedo = decode(texture(grain_map, tc).rgb);
    vec4 response = texture(grain_response, tc);
    albedo *= 0.6 + 0.8 * response.b;
    diffuse = clamp(dot(tile_normal(response.rg, back), L) / L.y, 0.34, 1.25);
  } else {
    float pattern = 0.5 + 0.5 * sin(3.1 * p.x + 1.7 * sin(2.3 * p.z)) * sin(2.7 * p.z - 0.9 * p.x);
    albedo = decode(mix(texture(grain_map, tc).rgb, texture(grain_map, tc * 0.37 + 0.21).rgb, pattern));
    diffuse = 1.0;
  }
  float take = plated ? smooth01(clamp((distance - 2.18) / 0.9, 0.0, 1.0)) : 0.0;
  if (take > 0.0) {
    vec2 pc = vec2(0.43 + 0.49 * ndc.x, clamp(0.58 - 1.28 * u.y, 0.001, 0.999));
    vec3 plate = decode(texture(sand_plate, pc).rgb);
    float plate_light = clamp(dot(sand_relief_normal(p.xz), L) / L.y, 0.75, 1.18);
    albedo = mix(albedo, plate, take);
    diffuse = mix(diffuse, plate_light, take);
  }
  float cavity = 1.0;
  float sparkle = 0.0;
  if (relief) {
    // The relief modulates the grain's light softly, and fades where the
    // painted distant sand (which carries its own relief) takes over.
    vec4 r = texture(sand_relief, tc * 0.5);
    float relief_light = clamp(dot(tile_normal(r.rg, back), L) / L.y, 0.44, 1.3);
    diffuse *= mix(1.0, relief_light, 0.65 * (1.0 - take));
    cavity = mix(0.75 + 0.5 * r.b, 1.0, take);
    sparkle = r.a * (1.0 - take);
  }

  vec2 fc = floor_coordinates(p.xz);
  float baked = 1.0;
  if (fc.x >= 0.0 && fc.x <= 1.0 && fc.y >= 0.0 && fc.y <= 1.0) baked = texture(reef_shadow, fc).r;
  float reef = 1.0 - 0.56 * _609_water_options.x * (1.0 - baked);
  float fish = fish_shadow(p);
  float lit = reef * fish;

  float caustic = caustic_change(p, L, t, n);
  float caustic_strength = mix(0.85, 0.55, n) * lit * (1.0 - 0.6 * smooth01(clamp((distance - 2.0) / 2.5, 0.0, 1.0)));
  float light = diffuse * lit * max(0.0, 1.0 + caustic * caustic_strength);
  light += sparkle * max(caustic, 0.0) * 0.35 * lit;

  // At night the moon lights little outside its pool, so the pool reads.
  vec3 ambient = mix(vec3(0.23, 0.3, 0.39), vec3(0.016, 0.026, 0.055), n);
  vec3 sun = mix(vec3(0.98, 0.94, 0.84), vec3(0.06, 0.09, 0.17), n);
  if (n > 0.0) sun += n * moon_pool(p, L) * vec3(0.24, 0.32, 0.5) * lit;
  return albedo * cavity * (ambient * (0.55 + 0.45 * reef) + sun * light);
}

void main() {
  if (depth_from_map) {
    gl_FragDepth = uintBitsToFloat(packUnorm4x8(texelFetch(bed_depth_map, ivec2(gl_FragCoord.xy), 0)));
    return;
  }
  vec2 u = in_uv;
  vec3 eye = _609_eye_t.xyz;
  float t = _609_eye_t.w;
  vec3 L = _609_water_light.xyz;
  float n = _609_water_light.w;
  vec2 ndc = 2.0 * u - 1.0;
  float aspect = _609_right_aspect.w;
  vec3 d = normalize(_609_forward_dir.xyz +
                     _609_up_fov.w * (_609_right_aspect.xyz * ndc.x * aspect + _609_up_fov.xyz * ndc.y));
  if (shafts_only) {
    out_colour = vec4((light_shaft(eye, d, t, 0) + light_shaft(eye, d, t, 1) + light_shaft(eye, d, t, 2)) / 3.0,
                      0.0, 0.0, 1.0);
    return;
  }

  // Each branch only picks its colour and grade: grading is the costliest
  // maths of the stage, so it runs once per pixel, after the branches.
  vec3 column = vec3(0.0);
  if (paint_surface || paint_sand) column = water_column(u, eye, d, t, L, n);
  vec3 colour = column;
  vec4 grading = _609_water_grade;
  float depth = 1.0;
  if (paint_surface && d.y > 0.001) {
    colour = water_surface(eye, d, column, t, L, n);
  } else if (paint_sand && fogged_bed && d.y < -0.001) {
    colour = column;
  } else if ((paint_sand || write_depth) && d.y < -0.001) {
    float s = -eye.y / d.y;
    vec3 p = eye + d * s;
    if (_609_water_options.z > 0.5 && s < 4.0) {
      for (int i = 0; i < 3; ++i) {
        s = (sand_relief_height(p.xz) - eye.y) / d.y;
        p = eye + d * s;
      }
      if (write_depth) {
        vec4 clip = vec4(p, 1.0) * _609_water_vp;
        depth = clamp(clip.z / clip.w, 0.0, 1.0);
      }
    }
    if (paint_sand) {
      // The far sand first hazes toward the water, so that by the end of the
      // fog its share falls off smoothly even after display encoding (a
      // square-root-like curve that would otherwise show a hard edge where a
      // little warm sand meets the nearly red-free water).
      vec3 bed = mix(sand(u, p, s, t, L, n), column, smooth01(clamp((s - 2.9) / 0.85, 0.0, 1.0)));
      float fog = smooth01(clamp((s - 1.6) / 2.15, 0.0, 1.0));
      colour = mix(bed, column, fog);
      grading = mix(_609_sand_grade, _609_water_grade, fog);
    }
  }
  if (paint_surface || paint_sand) out_colour = vec4(grade(colour, grading), 1.0);
  if (depth_to_map) {
    out_colour = unpackUnorm4x8(floatBitsToUint(depth));
  } else if (write_depth) {
    gl_FragDepth = depth;
  }
}
