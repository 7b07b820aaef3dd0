#version 450
// Reads the block the fragment stage reads too: x scales the triangle.
layout(binding = 0, std140) uniform shared_frame {
  vec4 value;
};
void main() {
  vec2 u = vec2(float((gl_VertexID & 1) * 2), float(gl_VertexID & 2));
  gl_Position = vec4((2.0 * u.x - 1.0) * value.x, (1.0 - 2.0 * u.y) * value.x, 0.5, 1.0);
}
