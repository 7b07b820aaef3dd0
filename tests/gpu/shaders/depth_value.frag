// vertex: fullscreen
#version 450
// Shows a depth image's stored depth in the red channel.
layout(binding = 0) uniform sampler2D depth_map;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main() { color = vec4(texture(depth_map, uv).r, 0.0, 0.0, 1.0); }
