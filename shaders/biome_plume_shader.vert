#version 450
// The habitat's rising plume: bubbles leave the vent (a point on or below
// the bed, in layout units with y growing downward) and rise, wobbling and
// spreading, to the surface; each instance is one bubble whose whole life is
// a function of its number and the time. Where the vent lies behind the bed
// the depth test hides the bubbles until they clear it.

layout(std140, binding = 0) uniform habitat_diffuser {
  vec4 _48_vent;  // layout x, layout y (downward), z, spread
  vec4 _48_lens;  // half-width, half-height, time, night
  vec4 _48_tint;  // upper water colour, brightness
};

layout(location = 0) out vec2 out_corner;
layout(location = 1) out float out_fade;

const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, -1.0), vec2(1.0, 1.0),
                                vec2(-1.0, 1.0));

float hash(float k, float o) { return fract(sin((k + o) * 91.37 + 0.71) * 4375.853); }

void main() {
  float k = float(gl_InstanceID);
  float speed = 0.07 + 0.08 * hash(k, 1.0);
  float life = fract(_48_lens.z * speed + hash(k, 2.0));
  float bottom = 197.0 - _48_vent.y, top = 205.0;
  float y = mix(bottom, top, life);
  float spread = _48_vent.w * (0.15 + 0.85 * life);
  float x = _48_vent.x - 350.0 + spread * (hash(k, 3.0) - 0.5) + 4.0 * sin(life * 23.0 + k);
  float radius = (1.3 + 3.2 * hash(k, 4.0)) * (0.7 + 0.5 * life);
  vec2 c = corners[gl_VertexID];
  out_corner = c;
  out_fade = smoothstep(0.0, 0.06, life) * (1.0 - smoothstep(0.85, 1.0, life));
  vec2 p = vec2(x, y) + c * radius;
  gl_Position = vec4(p.x / _48_lens.x, p.y / _48_lens.y, 0.5 - _48_vent.z / 1400.0, 1.0);
}
