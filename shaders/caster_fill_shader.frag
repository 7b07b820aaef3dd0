#version 450
// vertex: object
// A shadow caster whose coverage is whole everywhere (an opaque fish, or a
// batch painted without any transparency): the caster stage's output
// without its texture read or its discard, so the depth test can run ahead.

layout(std140, binding = 1) uniform caster_params {
  vec4 _30_caster_factor;
};

layout(location = 0) out vec4 out_colour;

void main() {
  vec4 f = _30_caster_factor;
  float a = f.w > 0.5 ? 1.0 : f.x;
  float c = a * f.y;
  float z = gl_FragCoord.z;
  out_colour = vec4(c, c * z, 0.0, c);
}
