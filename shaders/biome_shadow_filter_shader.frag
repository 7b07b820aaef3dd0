#version 450
// vertex: fullscreen
// The habitat shadow map filtered once per frame, so that the models'
// programs on the software rasteriser read it once a pixel instead of five
// times: r holds the coverage averaged over the five taps of the models'
// cross filter, g the covered taps' mean height and b how far their
// heights spread about it (both 0 where nothing covers). Where the covered
// taps share a height, as under one caster, shading from this map matches
// the five reads.

layout(location = 0) in vec2 in_uv;

layout(binding = 0) uniform sampler2D cast_map;

layout(location = 0) out vec4 out_colour;

void main() {
  vec2 t = vec2(in_uv.x, 1.0 - in_uv.y);
  const vec2 taps[5] = vec2[5](vec2(0.0), vec2(1.0, 0.0), vec2(-1.0, 0.0), vec2(0.0, 1.0), vec2(0.0, -1.0));
  float coverage = 0.0, height = 0.0, square = 0.0;
  for (int i = 0; i < 5; ++i) {
    vec4 s = texture(cast_map, t + taps[i] * 0.004);
    coverage += s.r;
    height += s.r * s.g;
    square += s.r * s.g * s.g;
  }
  float mean = coverage > 0.0 ? height / coverage : 0.0;
  float spread = coverage > 0.0 ? sqrt(max(square / coverage - mean * mean, 0.0)) : 0.0;
  out_colour = vec4(coverage / 5.0, mean, spread, 0.0);
}
