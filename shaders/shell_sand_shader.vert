#version 450
// Sand puffs where a resting ray stirs the bed: fourteen soft grains per
// puff burst out along its body, spread and settle as the puff phase runs
// from 0 to its end. They rise from the sand at the ray's near rim (the ray
// lies tipped toward the viewer, its body about one length below its
// place), in front of its body.

layout(std140, binding = 0) uniform shell_cast {
  vec4 _28_shell_pose;  // position (y downward), signed body length (sign = facing)
  vec4 _28_shell_lens;  // half-width, half-height, puff phase, brightness
};

layout(location = 0) out vec2 out_corner;
layout(location = 1) out float out_alpha;

const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, -1.0), vec2(1.0, 1.0),
                                vec2(-1.0, 1.0));

float hash(float k, float o) { return fract(sin((k + o) * 57.31 + 2.3) * 3571.77); }

void main() {
  float k = float(gl_InstanceID);
  float phase = _28_shell_lens.z;
  float life = clamp(phase / 1.12, 0.0, 1.0);
  float length_signed = _28_shell_pose.w;
  float along = (hash(k, 1.0) - 0.5) * 0.9 * length_signed;
  float angle = 3.14159 * (0.15 + 0.7 * hash(k, 2.0));
  float reach = (10.0 + 26.0 * hash(k, 3.0)) * sqrt(life);
  vec2 centre = vec2(_28_shell_pose.x + along + cos(angle) * reach * sign(along + 0.001),
                     -_28_shell_pose.y - 0.5 * abs(length_signed) + sin(angle) * reach * 0.6 - 6.0 * life * life);
  float radius = (6.0 + 9.0 * hash(k, 4.0)) * (0.6 + life);
  vec2 c = corners[gl_VertexID];
  out_corner = c;
  out_alpha = 0.8 * pow(1.0 - life, 1.5) * smoothstep(0.0, 0.05, phase);
  vec2 p = centre + c * radius;
  gl_Position = vec4(p.x / _28_shell_lens.x, p.y / _28_shell_lens.y, 0.5 - (_28_shell_pose.z + 0.42 * abs(length_signed) + 4.0) / 1400.0, 1.0);
}
