#version 450
// A time bubble: the relief sprite (a thin bright shell with a clear middle
// and a highlight) lightens what lies behind it like glass, tinted by the
// light of the sky above; the shell also dims the water a little so the
// rim reads on bright sand.

layout(location = 0) in vec2 in_uv;
layout(location = 1) in vec3 in_sprite;
layout(location = 0) out vec4 out_colour;

layout(std140, binding = 1) uniform air_material {
  vec4 _60_sky;  // light colour of the air in the bubbles
};

layout(binding = 0) uniform sampler2D bubble_relief;

void main() {
  vec2 uv = vec2((in_sprite.x + in_uv.x) / 6.0, in_uv.y);
  float relief = texture(bubble_relief, uv).r;
  float shown = in_sprite.y;
  // Colour adds as a screen (source x (1 - destination)); alpha darkens.
  out_colour = vec4(_60_sky.rgb * relief * shown * (0.95 + 0.3 * in_sprite.z), relief * shown * 0.65);
}
