#version 450
// A bubble: a clear disc with a bright rim and a highlight, tinted by the
// water near the surface and dimmed at night.

layout(location = 0) in vec2 in_corner;
layout(location = 1) in float in_fade;

layout(std140, binding = 0) uniform habitat_diffuser {
  vec4 _48_vent;
  vec4 _48_lens;
  vec4 _48_tint;
};

layout(location = 0) out vec4 out_colour;

void main() {
  float d = length(in_corner);
  if (d > 1.0) discard;
  float rim = smoothstep(0.55, 0.95, d) * (1.0 - smoothstep(0.95, 1.0, d));
  float spot = 1.0 - smoothstep(0.0, 0.28, length(in_corner - vec2(-0.35, 0.4)));
  vec3 colour = mix(_48_tint.rgb, vec3(1.0), 0.7) * _48_tint.w * 1.2;
  colour = mix(colour, colour * vec3(0.4, 0.5, 0.8), _48_lens.w * 0.7);
  float alpha = (0.12 + 0.6 * rim + 0.7 * spot) * in_fade;
  out_colour = vec4(colour, clamp(alpha, 0.0, 1.0));
}
