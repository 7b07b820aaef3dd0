#version 450
// vertex: biome_material_shader
// The shadow cast of a habitat model whose image is opaque throughout: the
// cast stage's mark without its coverage read.

layout(location = 0) in vec3 in_world;

layout(location = 0) out vec4 out_shadow;

void main() {
  out_shadow = vec4(1.0, clamp((in_world.y + 197.0) / 420.0, 0.0, 1.0), 0.0, 1.0);
}
