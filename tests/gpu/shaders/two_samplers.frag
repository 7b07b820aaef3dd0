// vertex: fullscreen
#version 450
// The same texture through two samplers: the left half clamps, the right half
// repeats, both reading far outside the image.
layout(binding = 0) uniform sampler2D clamped_map;
layout(binding = 1) uniform sampler2D repeated_map;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main() {
  vec2 outside = vec2(3.25, 0.25);
  color = uv.x < 0.5 ? texture(clamped_map, outside) : texture(repeated_map, outside);
}
