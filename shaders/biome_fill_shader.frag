#version 450
// vertex: biome_material_shader
// Depth of a habitat model whose image is opaque throughout, on the
// software rasteriser: nothing to test, so the depth test and write happen
// ahead of this empty stage.

void main() {}
