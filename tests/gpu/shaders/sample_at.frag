// vertex: fullscreen
#version 450
// Samples the texture at one coordinate given by the CPU.
layout(binding = 0, std140) uniform sample_point {
  vec4 at;
};
layout(binding = 0) uniform sampler2D source_map;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main() { color = texture(source_map, at.xy); }
