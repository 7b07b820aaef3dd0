// vertex: fullscreen
#version 450
// Writes a different colour to each of two colour attachments.
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 first;
layout(location = 1) out vec4 second;
void main() {
  first = vec4(1.0, 0.0, 0.0, 0.5);
  second = vec4(0.0, 1.0, 0.0, 0.5);
}
