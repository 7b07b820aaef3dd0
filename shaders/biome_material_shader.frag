#version 450
// Surface stage of every habitat model: the model's own painting lit from
// the surface (a soft sun and a water-coloured ambient), dappled by the
// caustic pattern on upward faces, darkened where an animal or a rock above
// casts its shadow, faded into the water colour with distance and depth,
// and cooled toward night.
//
// Shadow map convention (the cast stage writes it): r = coverage, g = the
// caster's height (0 at the bottom of the frame, 1 at 420 units above).

layout(location = 0) in vec3 in_world;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in float in_weight;
layout(location = 3) in vec2 in_shadow_uv;
layout(location = 4) in float in_glow;  // 1 for floaters (jellies), else 0
layout(location = 5) in vec3 in_round;  // animals: a rounded normal; 0 for scenery

layout(std140, binding = 1) uniform biome_light {
  vec4 _184_lamp_time;       // brightness g, night n, time, exposure offset k
  vec4 _184_fog_grade;       // middle water colour, grade
  vec4 _184_coverage_rules;  // alpha cut-off share (blended targets), 0, 0, 0
};

layout(binding = 0) uniform sampler2D bio_paint;
layout(binding = 1) uniform sampler2D bio_shadows;
layout(binding = 2) uniform sampler2D bio_flux;

layout(location = 0) out vec4 out_colour;

// Which models the program shades: 0 every kind, 1 scenery only (no
// rounded normal), 2 animals only, 3 the light shafts alone (scenery that
// hangs as faint veils in open water: on the software rasteriser they take
// neither caustics nor shadows, which barely show on them), 4 the backdrop
// alone (it stands upright at the back, where no caustic reaches: light
// that faces up is all they fall on); a software rasteriser runs both
// sides of a branch otherwise.
layout(constant_id = 0) const int model_class = 0;
// 1: the model's image is opaque throughout, so no pixel is ever
// discarded (and the pipeline need not blend).
layout(constant_id = 1) const int whole_coverage = 0;
// 1: bio_shadows is the map already filtered over the cross below (mean
// coverage in r, the covered taps' mean height in g and its spread in b):
// one read a pixel.
layout(constant_id = 2) const int filtered_shadows = 0;
// 1: one side of a double-sided sheet drawn for both. The second side,
// blended over the first at the same depth and in the same colour, leaves
// 1 - (1 - a)^2 of it over what lay behind, so one draw of that alpha
// gives what the two give.
layout(constant_id = 3) const int both_sides = 0;

float shadow_at(vec2 uv, float height) {
  if (filtered_shadows == 1) {
    // The five reads' heights spread about their mean, which softens the
    // onset and the fade the way averaging them would.
    vec4 s = texture(bio_shadows, uv);
    float above = s.g * 420.0 - 197.0 - height;
    float w = s.b * 420.0;
    return s.r * smoothstep(4.0 - w, 18.0 + w, above) * (1.0 - smoothstep(120.0 - w, 320.0 + w, above) * 0.6);
  }
  float dark = 0.0;
  const vec2 taps[5] = vec2[5](vec2(0.0), vec2(1.0, 0.0), vec2(-1.0, 0.0), vec2(0.0, 1.0), vec2(0.0, -1.0));
  for (int i = 0; i < 5; ++i) {
    vec4 s = texture(bio_shadows, uv + taps[i] * 0.004);
    float above = s.g * 420.0 - 197.0 - height;
    dark += s.r * smoothstep(4.0, 18.0, above) * (1.0 - smoothstep(120.0, 320.0, above) * 0.6);
  }
  return dark / 5.0;
}

void main() {
  vec4 paint = texture(bio_paint, in_uv);
  float cut = max(0.02, _184_coverage_rules.x * 0.1);
  if (whole_coverage == 0 && paint.a < cut) discard;

  float g = _184_lamp_time.x;
  float night = _184_lamp_time.y;
  float t = _184_lamp_time.z;
  vec3 water = _184_fog_grade.rgb;

  // The facet normal, turned to face the viewer (only visible sides are shaded).
  vec3 n = normalize(cross(dFdx(in_world), dFdy(in_world)));
  if (n.z < 0.0) n = -n;
  // Animals shade mostly by their rounded normal, so bodies read smooth.
  if ((model_class == 0 || model_class == 2) && dot(in_round, in_round) > 0.01) {
    vec3 r = normalize(in_round);
    if (r.z < 0.0) r = -r;
    n = normalize(mix(n, r, 0.75));
  }
  vec3 sun = normalize(vec3(0.25, 1.0, 0.35));
  float diffuse = max(dot(n, sun), 0.0);
  float up = max(n.y, 0.0);
  vec3 ambient = mix(water * 1.2, vec3(1.0), 0.55);
  vec3 light = ambient * 0.72 + vec3(1.0, 0.97, 0.9) * diffuse * 0.42;

  // Caustics dance on faces that look up, fading with depth.
  vec2 cp = in_world.xz * 0.0035;
  float c1 = texture(bio_flux, cp + vec2(t * 0.011, t * 0.007)).r;
  float c2 = texture(bio_flux, cp * 1.37 + vec2(-t * 0.008, t * 0.012)).r;
  float caustic = min(c1, c2) * up * smoothstep(-230.0, 150.0, in_world.y);
  if (model_class != 3 && model_class != 4) light += vec3(0.9, 0.95, 0.8) * caustic * 0.55 * (1.0 - night);
  if (model_class != 3) light *= 1.0 - 0.5 * shadow_at(in_shadow_uv, in_world.y);

  vec3 colour = paint.rgb * light * (g * 1.2 - _184_lamp_time.w * 0.2);
  // Deeper water is dimmer; the far back melts into the water colour.
  colour *= mix(0.78, 1.05, smoothstep(-197.0, 197.0, in_world.y));
  float fog = clamp((60.0 - in_world.z) / 560.0, 0.0, 0.62);
  colour = mix(colour, water * g * 1.1, fog);
  // Moonlight as in the water; jellies and comb jellies glow faintly at night
  // rather than vanish into the dark.
  float luma = dot(colour, vec3(0.3, 0.55, 0.15));
  colour = mix(colour, luma * vec3(0.48, 0.58, 0.86) + colour * 0.22, night * 0.8);
  colour += in_glow * night * vec3(0.10, 0.16, 0.24) * (0.6 + 0.4 * paint.rgb);
  float grade = _184_fog_grade.w;
  colour = clamp((colour - 0.45) * grade + 0.45, 0.0, 1.0);
  float alpha = min(1.0, paint.a * (1.0 + 0.7 * night * in_glow));
  if (both_sides == 1) alpha *= 2.0 - alpha;
  out_colour = vec4(colour, alpha);
}
