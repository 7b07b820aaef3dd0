#version 450
// vertex: object
// Shadow casters seen from the light: each texel keeps how much of it is
// covered and the coverage-weighted depth, so readers can recover a mean
// caster depth after the blur.

layout(location = 4) in vec2 in_uv;

layout(std140, binding = 1) uniform caster_params {
  vec4 _30_caster_factor;
};

layout(binding = 0) uniform sampler2D caster_paint;

layout(location = 0) out vec4 out_colour;

void main() {
  vec4 f = _30_caster_factor;
  float a = texture(caster_paint, in_uv).a * f.x;
  if (f.w > 0.5) a = 1.0;
  float c = a * f.y;
  if (c < max(0.02, f.z)) discard;
  float z = gl_FragCoord.z;
  out_colour = vec4(c, c * z, 0.0, c);
}
