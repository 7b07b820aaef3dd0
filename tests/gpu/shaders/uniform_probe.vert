#version 450
layout(binding = 0, std140) uniform shift_frame {
  vec4 shift;  // xy move the triangle, zw are shown by the fragment stage
};
layout(location = 0) out vec2 shown;
void main() {
  vec2 u = vec2(float((gl_VertexID & 1) * 2), float(gl_VertexID & 2));
  shown = shift.zw;
  gl_Position = vec4(2.0 * u.x - 1.0 + shift.x, 1.0 - 2.0 * u.y + shift.y, 0.5, 1.0);
}
