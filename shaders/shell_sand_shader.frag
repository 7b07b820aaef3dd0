#version 450
// One soft grain cloud of a sand puff, sand-coloured and dimmed at night.

layout(location = 0) in vec2 in_corner;
layout(location = 1) in float in_alpha;

layout(std140, binding = 0) uniform shell_cast {
  vec4 _28_shell_pose;
  vec4 _28_shell_lens;
};

layout(location = 0) out vec4 out_colour;

void main() {
  float d = length(in_corner);
  if (d > 1.0) discard;
  float soft = 1.0 - smoothstep(0.2, 1.0, d);
  vec3 sand = vec3(0.86, 0.79, 0.62) * _28_shell_lens.w;
  out_colour = vec4(sand, in_alpha * soft);
}
