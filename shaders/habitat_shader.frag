#version 450
// vertex: object
// Surface stage of every reef batch: floor tiles, reef modules and fish.
// Light comes from above through the water: a wrapped sun term tinted by
// the depth it travels, caustics carried down from the surface, the reef's
// baked floor shadow, the fishes' soft shadow map, a water-coloured
// hemisphere ambient, glossy and iridescent fish, translucent fins and soft
// corals, and the same blue distance fog as the water behind.
//
// Texture conventions (what the content generator paints):
// - pigment_map: display-encoded colour, alpha = coverage.
// - response_map: r = gloss, g = ambient occlusion, b = iridescence,
//   a = translucency (how much light passes through thin parts).
// - light_map: a caustic pattern (red channel), tiling every ~0.43 units.
// - floor_shadow: baked reef shadow over the floor rectangle (red channel).
// - detail_map: grey noise; stone_map: display-encoded rock colour;
//   tissue_map: display-encoded coral tissue colour.

layout(location = 0) in vec3 in_rest_world;
layout(location = 1) in vec3 in_world;
layout(location = 2) in vec3 in_normal;
layout(location = 3) in vec4 in_tangent;
layout(location = 4) in vec2 in_uv;
layout(location = 5) in vec4 in_colour;
layout(location = 6) in vec4 in_motion;

layout(std140, binding = 1, row_major) uniform surface_frame {
  vec4 _621_material_factor;
  vec4 _621_eye_clock;
  vec4 _621_optics;
  vec4 _621_grading;
  mat4 _621_light_projection;
  vec4 _621_surface_options;
  vec4 _621_tank_light;
};

layout(binding = 0) uniform sampler2D pigment_map;
layout(binding = 1) uniform sampler2D response_map;
layout(binding = 2) uniform sampler2D light_map;
layout(binding = 3) uniform sampler2D floor_shadow;
layout(binding = 4) uniform sampler2D swimmer_map;
layout(binding = 5) uniform sampler2D detail_map;
layout(binding = 6) uniform sampler2D stone_map;
layout(binding = 7) uniform sampler2D tissue_map;
layout(binding = 8) uniform sampler2D detail_focus_map;  // detail_map through the mirrored sampler
// A still surface's light terms, one texel a pixel (see surface_terms).
layout(binding = 9) uniform sampler2D ambient_terms;
layout(binding = 10) uniform sampler2D sunlit_terms;
layout(binding = 11) uniform sampler2D caustic_terms;

layout(location = 0) out vec4 out_colour;
layout(location = 1) out vec4 out_sunlit;
layout(location = 2) out vec4 out_caustic;

// Facts about one draw that let the software rasteriser's variants drop
// reads (it runs both sides of every branch); the defaults hold for every
// draw. 0 (reaches_bed): some point of the draw may lie within the band
// just above the bed where reef surfaces take the sand's light and the
// baked shadow; 0 when none does, so that read drops out. 1 (rests): the
// draw's vertices never leave their rest places (no sway, no pulse, no
// bend), so the rest position is the world position and one interpolated
// position serves both.
layout(constant_id = 0) const int reaches_bed = 1;
layout(constant_id = 1) const int rests = 0;
// 2 (surface_terms): how a surface that never moves is lit. Seen by a fixed
// camera, such a surface lights each of its pixels alike in every frame
// except for the caustics and the fishes' shadow, so its light is split
// into terms that stay (1 writes them, with the fog folded in: out_colour
// holds what the ambient and the water's fog give, and the alpha;
// out_sunlit what the sun gives unshadowed, and the draw's number in
// grading w; out_caustic the share the caustics scale), and 2 reads them
// back at the pixel and adds the caustics and the shadow of the frame.
// 0 shades as usual.
layout(constant_id = 2) const int surface_terms = 0;

const float surface_height = 0.62;

float smooth01(float x) { return x * x * (3.0 - 2.0 * x); }

// Display-encoded texels to linear light: c^2.2 within about 2%, without
// the exp/log pair a pow costs on a software rasteriser.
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

bool mode_is(float mode, float value) { return abs(mode - value) < 0.5; }

float fish_shadow(vec3 p) {
  vec4 lp = vec4(p, 1.0) * _621_light_projection;
  vec3 q = lp.xyz / lp.w;
  vec2 tc = vec2(0.5 + 0.5 * q.x, 0.5 - 0.5 * q.y);
  if (tc.x < 0.0 || tc.x > 1.0 || tc.y < 0.0 || tc.y > 1.0) return 0.0;
  vec2 m = texture(swimmer_map, tc).rg;
  float mean = m.g / max(m.r, 0.0039);
  return m.r * smooth01(clamp((q.z - mean - 0.004) * 31.25, 0.0, 1.0));
}

// The caustic pattern at a point: two drifting layers, whose minimum gives
// the thin bright filaments of light focused by the surface waves; -0.45
// to 1.95.
float caustic_at(vec2 entry, float t) {
  float c1 = texture(light_map, entry * 2.3 + vec2(0.021, 0.013) * t).r;
  float c2 = texture(light_map, entry * 1.7 + vec2(-0.017, 0.019) * t + vec2(0.31, 0.57)).r;
  return min(c1, c2) * 2.4 - 0.45;
}

// How much of their strength the caustics keep at a distance from the eye.
float caustic_fade(float distance) { return 1.0 - 0.5 * smooth01(clamp((distance - 2.0) / 2.5, 0.0, 1.0)); }

float baked_shadow(vec3 p) {
  vec2 fc = vec2((p.x + 1.2) / 2.4, (p.z + 0.95) / 1.6);
  if (fc.x < 0.0 || fc.x > 1.0 || fc.y < 0.0 || fc.y > 1.0) return 1.0;
  return texture(floor_shadow, fc).r;
}

vec3 water_tint(float height, float n) {
  vec3 day = mix(vec3(0.02, 0.13, 0.24), vec3(0.06, 0.3, 0.42), clamp(height / surface_height, 0.0, 1.0));
  return mix(day, day * vec3(0.14, 0.2, 0.34), n);
}

void main() {
  vec4 mf = _621_material_factor;
  vec3 eye = _621_eye_clock.xyz;
  float t = _621_eye_clock.w;
  float object_class = _621_optics.x;
  float specular_strength = _621_optics.y;
  float wrap = 1.0 - _621_optics.z;
  float membrane = _621_optics.w;
  float mode = _621_surface_options.y;
  vec3 L = _621_tank_light.xyz;
  float n = _621_tank_light.w;
  bool fish = mode_is(object_class, 1.0);
  bool floor_tile = mode_is(object_class, 3.0);
  float fish_shade = floor_tile ? 0.91 : 0.8;  // how much of the sun the fishes' shadow takes

  if (surface_terms == 2) {
    ivec2 at = ivec2(gl_FragCoord.xy);
    vec4 base = texelFetch(ambient_terms, at, 0);
    vec4 sunlit = texelFetch(sunlit_terms, at, 0);
    // Where a surface that may have holes is not the one its pixel holds
    // terms for, the terms are another surface's, seen through a hole (or
    // hidden by this one, which the depth test has left out already).
    bool may_have_holes = !(mode_is(mode, 9.0) || (floor_tile && _621_surface_options.z > 0.5));
    if (may_have_holes && abs(sunlit.w - _621_grading.w) > 0.5) discard;
    vec3 caustic_share = texelFetch(caustic_terms, at, 0).rgb;
    vec2 entry = in_world.xz + (surface_height - in_world.y) * L.xz / L.y;
    float shaded = 1.0 - fish_shade * fish_shadow(in_world);
    vec3 colour = base.rgb + shaded * (sunlit.rgb + caustic_at(entry, t) * caustic_share);
    out_colour = vec4(grade(colour, _621_grading), base.a);
    return;
  }

  vec4 pigment = texture(pigment_map, in_uv);
  float a = pigment.a * mf.w;
  if (mode_is(mode, 9.0) || (floor_tile && _621_surface_options.z > 0.5)) a = 1.0;
  if (a < (mode_is(mode, 7.0) ? 0.48 : 0.018)) discard;

  vec4 response = texture(response_map, in_uv);
  float gloss = response.r;
  float occlusion = response.g;
  // An opaque fish batch whose red factor is (nearly) zero marks the eyes:
  // that factor only switches the eye highlight on, so the eye takes a
  // neutral factor of its green and blue instead and keeps the iris colour
  // its vertices carry, warm irises included.
  bool eye_glint = fish && membrane < 0.0;
  vec3 factor = eye_glint ? vec3(0.5 * (mf.g + mf.b)) : mf.rgb;
  vec3 albedo = decode(pigment.rgb) * factor * in_colour.rgb;

  vec3 N = normalize(in_normal);
  if (!gl_FrontFacing) N = -N;
  vec3 V = normalize(eye - in_world);
  float ndv = dot(N, V);
  float distance = length(in_world - eye);

  // Material character by shading mode. A software rasteriser runs every
  // branch for every pixel, so each texture is fetched once with the
  // coordinates the mode asks for: the stone map serves both the rock grain
  // and the batches that bring their own stone.
  vec3 rest_world = rests != 0 ? in_world : in_rest_world;
  vec2 broad_uv = rest_world.xz * 1.3 + rest_world.y * 0.7;
  float broad = texture(detail_focus_map, broad_uv).r;
  bool rock = mode_is(mode, 2.0) || mode_is(mode, 5.0) || mode_is(mode, 0.0);
  vec3 grain_p = rest_world * 5.5;
  vec2 side = abs(N.x) > abs(N.z) ? grain_p.zy : grain_p.xy;
  vec2 stone_uv = rock ? (abs(N.y) > 0.7 ? grain_p.xz : side) : in_uv * 2.7 + 0.13;
  vec3 stone = decode(texture(stone_map, stone_uv).rgb);
  if (!fish) {
    // Large-scale variation of the noise through the mirrored sampler, so
    // neighbouring modules never repeat the same blotches.
    albedo *= 0.82 + 0.36 * broad;
    if (mode_is(mode, 1.0) || mode_is(mode, 7.0)) {
      vec3 tissue = decode(texture(tissue_map, in_uv * 3.0 + in_motion.w).rgb);
      albedo = mix(albedo, albedo * tissue * 1.7, 0.3);
    } else if (rock) {
      // Rock grain projected from the side or from above, whichever the
      // surface faces more.
      albedo = mix(albedo, albedo * stone * 2.2, mode_is(mode, 0.0) ? 0.25 : 0.5);
    } else if (mode_is(mode, 6.0) || mode_is(mode, 8.0)) {
      albedo *= 0.8 + 0.6 * clamp(dot(stone, vec3(0.2126, 0.7152, 0.0722)), 0.0, 1.0);
    }
  }

  // Light reaching this point: the sun through the water, shadowed.
  float fish_amount = surface_terms == 1 ? 0.0 : fish_shadow(in_world);
  float baked = floor_tile || reaches_bed != 0 ? baked_shadow(rest_world) : 1.0;
  float near_floor = reaches_bed != 0 ? 1.0 - smooth01(clamp(rest_world.y / 0.14, 0.0, 1.0)) : 0.0;
  float reef_factor = floor_tile ? 1.0 - 0.56 * (1.0 - baked) : 1.0 - 0.5 * (1.0 - baked) * near_floor;
  float lit = reef_factor * (1.0 - fish_shade * fish_amount);

  float ndl = dot(N, L);
  float diffuse = max((ndl + wrap) / (1.0 + wrap), 0.0);
  vec2 entry = in_world.xz + (surface_height - in_world.y) * L.xz / L.y;
  float facing_up = smooth01(clamp(N.y * 1.4, 0.0, 1.0));
  float caustic_light = 1.0;
  if (facing_up > 0.0 && surface_terms == 0) {
    float caustic = caustic_at(entry, t);
    caustic_light += caustic * mix(0.7, 0.4, n) * facing_up * caustic_fade(distance);
  }

  // Water absorbs red first: light that has come further down is bluer.
  float depth_below = max(0.0, surface_height - in_world.y);
  vec3 k = depth_below * vec3(1.05, 0.32, 0.18);
  vec3 absorb = 1.0 / (1.0 + k + 0.5 * k * k);
  // At night the moon lights little outside its pool, so the pool reads.
  vec3 sun = mix(vec3(1.0, 0.95, 0.85), vec3(0.04, 0.06, 0.12), n) * absorb * 1.35;
  vec3 sky = mix(vec3(0.16, 0.3, 0.4), vec3(0.012, 0.022, 0.05), n);
  // Light thrown back up by the pale sand, so undersides such as a table
  // coral's are not black: warm and fairly strong below the reef, milder on
  // fish, and less hidden by the painted occlusion than the sky light is.
  float up = 0.5 + 0.5 * N.y;
  vec3 ground = mix(fish ? vec3(0.16, 0.16, 0.14) : vec3(0.36, 0.33, 0.26), vec3(0.012, 0.016, 0.03), n);
  vec3 ambient = mix(ground, sky, up) * mix(1.0, occlusion, 0.3 + 0.4 * up) * (0.6 + 0.4 * reef_factor);

  // Floor tiles lie on the sand bed the water pass paints around them, so
  // they take the same light as that sand: its sky light and sun colour
  // and its diffuse term relative to the light's height. Reef modules blend
  // toward that light where they meet the bed, so their feet match the sand
  // instead of turning colder than it.
  float bed_light = floor_tile ? 1.0 : (fish ? 0.0 : near_floor);
  vec3 bed_ambient = mix(vec3(0.23, 0.3, 0.39), vec3(0.016, 0.026, 0.055), n) * (0.55 + 0.45 * reef_factor) *
                     mix(1.0, occlusion, floor_tile ? 0.5 : 0.7);
  ambient = mix(ambient, bed_ambient, bed_light);
  sun = mix(sun, mix(vec3(0.98, 0.94, 0.84), vec3(0.06, 0.09, 0.17), n), bed_light);
  if (floor_tile) diffuse = clamp(ndl / L.y, 0.34, 1.25);
  if (n > 0.0) {
    vec2 q = entry - vec2(0.34, 0.02);
    float gx = q.x / (0.44 + 0.12 * depth_below);
    float gz = q.y / (0.55 + 0.12 * depth_below);
    // The pool shows brightest on the pale bed; fish and reef in it take a
    // bluer, weaker share, so warm colours sink into the night.
    vec3 pool = floor_tile ? vec3(0.24, 0.32, 0.5) : vec3(0.08, 0.13, 0.26);
    sun += n * exp(-(gx * gx + gz * gz)) * pool;
  }
  vec3 colour = albedo * (ambient + sun * diffuse * lit * max(caustic_light, 0.0));

  // Light passing through thin tissue: fins, soft corals, blades.
  float thin = response.a;
  if (mode_is(mode, 3.0) || mode_is(mode, 4.0) || mode_is(mode, 6.0) || mode_is(mode, 8.0)) thin = max(thin, 0.45);
  if (fish && membrane > 0.5) thin = max(thin, 0.6);
  if (thin > 0.0) {
    float behind = max(dot(-V, L), 0.0);
    float through = behind * behind * behind * 0.6 + max(-ndl, 0.0) * 0.4;
    colour += albedo * sun * through * thin * lit * 0.9;
  }

  // Anemone tips and soft corals glow faintly where they pulse.
  if (mode_is(mode, 3.0) || mode_is(mode, 4.0)) {
    float pulse = (1.0 - in_colour.w) * (0.5 + 0.5 * sin(2.3 * t + 6.2831853 * in_motion.w));
    colour += albedo * pulse * mix(0.12, 0.09, n);
  }

  vec3 H = normalize(L + V);
  float ndh = max(dot(N, H), 0.0);
  float shine = pow(ndh, mix(10.0, 90.0, gloss)) * specular_strength * (0.25 + gloss) * lit;
  colour += sun * shine * 0.6;
  if (fish) {
    // Scales catch the light one by one: the noise breaks the highlight up.
    float scales = texture(detail_map, in_uv * 9.0).r;
    colour += sun * shine * 0.5 * max(scales - 0.35, 0.0) * (0.3 + gloss);
    float grazing = 1.0 - clamp(abs(ndv), 0.0, 1.0);
    vec3 film = 0.5 + 0.5 * cos(6.2831853 * (vec3(0.0, 0.33, 0.67) + 1.8 * grazing + 0.15 * in_world.y * 10.0));
    // Thin-film sheen and the water-coloured rim fade with the light.
    float light_level = mix(1.0, 0.22, n);
    colour += film * response.b * (0.08 + 0.32 * grazing) * (0.35 + 0.65 * lit) * light_level * mix(vec3(1.0), vec3(0.4, 0.5, 0.8), n);
    colour += water_tint(in_world.y, n) * grazing * grazing * grazing * 0.9;
    if (eye_glint) {
      // ndh^240 by squaring, far cheaper than a pow.
      float h2 = ndh * ndh;
      float h4 = h2 * h2;
      float h8 = h4 * h4;
      float h16 = h8 * h8;
      float h32 = h16 * h16;
      float h64 = h32 * h32;
      float h240 = h64 * h64 * h64 * h32 * h16;
      colour += sun * h240 * 1.6 * vec3(0.92, 0.97, 1.0) * lit;
    }
  }

  float fog = smooth01(clamp((distance - 1.6) / 2.15, 0.0, 1.0));
  if (surface_terms == 1) {
    // Everything the sun gives is in proportion to lit, which is whole
    // here (no fish shadow); the caustics scale the sun's diffuse share.
    vec3 ambient_part = albedo * ambient;
    float caustic_weight = mix(0.7, 0.4, n) * facing_up * caustic_fade(distance);
    out_colour = vec4(mix(ambient_part, water_tint(in_world.y, n), fog), a);
    out_sunlit = vec4((colour - ambient_part) * (1.0 - fog), _621_grading.w);
    out_caustic = vec4(albedo * sun * diffuse * lit * caustic_weight * (1.0 - fog), 0.0);
    return;
  }
  colour = mix(colour, water_tint(in_world.y, n), fog);

  float alpha = a;
  if (fish && membrane > 0.5) {
    float k = membrane < 1.5 ? 0.12 : (membrane < 2.5 ? 0.72 : 0.36);
    float rim = 0.91 + 0.14 * smooth01(clamp((0.97 - abs(ndv)) / 0.77, 0.0, 1.0));
    alpha = clamp((a + a * (1.0 - a) * k) * rim, 0.0, 1.0);
  }
  out_colour = vec4(grade(colour, _621_grading), alpha);
}
