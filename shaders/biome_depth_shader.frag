#version 450
// vertex: biome_material_shader
// Depth of the habitat's solid models ahead of their colour, on the software
// rasteriser: only texels the material stage draws fully opaque (its
// colour then replaces whatever lies behind, so nothing behind them can
// show), so the water, the backdrop and the hidden layers of the models are
// never shaded there. The coverage read must stay the material stage's own.

layout(location = 1) in vec2 in_uv;

layout(binding = 0) uniform sampler2D bio_paint;

void main() {
  if (texture(bio_paint, in_uv).a < 1.0) discard;
}
