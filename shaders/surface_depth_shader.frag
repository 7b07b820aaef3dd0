#version 450
// vertex: object
// Depth of an opaque reef batch ahead of its colour, on the software
// rasteriser: the surface stage's coverage test and nothing else, so the
// colour draw that follows meets every visible pixel's final depth and
// shades it once instead of once per layer. The test must stay the surface
// stage's own, texel for texel.

layout(location = 4) in vec2 in_uv;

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

bool mode_is(float mode, float value) { return abs(mode - value) < 0.5; }

void main() {
  float mode = _621_surface_options.y;
  bool floor_tile = mode_is(_621_optics.x, 3.0);
  float a = texture(pigment_map, in_uv).a * _621_material_factor.w;
  if (mode_is(mode, 9.0) || (floor_tile && _621_surface_options.z > 0.5)) a = 1.0;
  if (a < (mode_is(mode, 7.0) ? 0.48 : 0.018)) discard;
}
