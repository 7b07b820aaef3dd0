#version 450
// Positions in clip space, a per-vertex colour and a per-instance offset.
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 vertex_color;
layout(location = 2) in vec2 instance_offset;
layout(location = 0) out vec4 color;
void main() {
  color = vertex_color;
  gl_Position = vec4(position.xy + instance_offset, position.z, 1.0);
}
