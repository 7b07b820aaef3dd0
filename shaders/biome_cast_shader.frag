#version 450
// vertex: biome_material_shader
// The habitat's shadow cast, seen from the surface: every opaque texel of a
// caster marks the spot below it with full coverage and its height.

layout(location = 0) in vec3 in_world;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in float in_weight;

layout(binding = 0) uniform sampler2D bio_paint;

layout(location = 0) out vec4 out_shadow;

void main() {
  if (texture(bio_paint, in_uv).a < 0.45) discard;
  out_shadow = vec4(1.0, clamp((in_world.y + 197.0) / 420.0, 0.0, 1.0), 0.0, 1.0);
}
