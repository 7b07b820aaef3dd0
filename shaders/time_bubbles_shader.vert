#version 450
// The time bubbles: one small quad per bubble of the HH:MM string. Over a
// 12-second epoch each bubble leaves the clock's crown (from behind the
// face, at the clock's depth), sails to its place in the digits above the
// clock, rises with the whole string, and near the end of the epoch breaks
// away upwards and bursts; the next epoch starts a fresh string.

layout(location = 0) in vec4 in_bubble;  // x, y in digit units (y down), u1, u2

layout(std140, binding = 0) uniform bubble_path {
  vec4 _40_lift;  // clock centre x, clock bottom y, highest text top y, depth at the clock
  vec4 _40_lens;  // one digit unit across and down, in target fractions
  vec4 _40_flow;  // epoch phase 0..1, epoch seed, column x - clock x, depth change
};

layout(location = 0) out vec2 out_uv;      // 0..1 across the bubble
layout(location = 1) out vec3 out_sprite;  // sprite column, opacity, rim boost

const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, -1.0), vec2(1.0, 1.0),
                                vec2(-1.0, 1.0));

void main() {
  vec2 corner = corners[gl_VertexID % 6];
  vec2 digit = in_bubble.xy;
  float u1 = in_bubble.z, u2 = in_bubble.w;
  float phase = _40_flow.x;
  float seconds = phase * 12.0 + _40_flow.y;
  vec2 unit = _40_lens.xy;

  // The string's place: centred on its column, its top rising from just
  // above the clock to the highest text top over the epoch.
  float clock_height = unit.y * 3.43;  // the face is about 1.17 times as high as wide
  vec2 crown = vec2(_40_lift.x, _40_lift.y - clock_height * 0.9);
  float low_top = crown.y - unit.y * 1.45;
  float high_top = min(_40_lift.z, low_top);
  float top = mix(low_top, high_top, smoothstep(0.0, 1.0, phase * 0.92 + 0.04));
  vec2 slot = vec2(_40_lift.x + _40_flow.z + digit.x * unit.x, top + digit.y * unit.y);

  // Leaving the crown left to right, each bubble a little apart from its
  // neighbours; a curved path that swells up first and settles in place.
  float order = clamp((digit.x + 1.83) / 3.65, 0.0, 1.0);
  float leave = 0.015 + 0.12 * order + 0.03 * u1;
  float arrive = leave + 0.09 + 0.04 * u2;
  float travel = smoothstep(leave, arrive, phase);
  vec2 lifted = mix(crown, slot, 0.5) - vec2(0.0, unit.y * (0.6 + 0.4 * u2));
  vec2 a = mix(crown, lifted, travel), b = mix(lifted, slot, travel);
  vec2 p = mix(a, b, travel);

  // A gentle wobble that keeps the digits readable, then the break-away:
  // every bubble rises on its own, faster for the bigger ones, and bursts.
  p.x += unit.x * 0.018 * sin(seconds * (1.7 + 1.3 * u2) + u1 * 6.2832);
  p.y += unit.y * 0.012 * sin(seconds * (1.3 + 0.9 * u1) + u2 * 6.2832);
  float away = smoothstep(0.86 + 0.06 * u1, 1.0, phase);
  p.y -= away * away * unit.y * (2.2 + 1.6 * u2);
  p.x += away * unit.x * 0.25 * sin(u1 * 12.0 + _40_flow.y);

  float size = (0.08 + 0.032 * u1) * mix(0.45, 1.0, travel) * (1.0 + 0.25 * away);
  float shown = smoothstep(leave - 0.01, leave + 0.02, phase) * (1.0 - smoothstep(0.96, 1.0, phase) * (0.4 + 0.6 * u2));
  // A digit unit is the same number of pixels across and down: round bubbles.
  vec2 q = p + corner * size * unit;

  out_uv = corner * 0.5 + 0.5;
  out_sprite = vec3(floor(u2 * 6.0), shown, away);
  float depth = _40_lift.w + _40_flow.w * travel;
  gl_Position = vec4(2.0 * q.x - 1.0, 1.0 - 2.0 * q.y, depth, 1.0);
}
