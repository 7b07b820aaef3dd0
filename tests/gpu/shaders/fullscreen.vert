#version 450
// One triangle covering the target; uv (0,0) is the top-left corner.
layout(location = 0) out vec2 uv;
void main() {
  vec2 u = vec2(float((gl_VertexID & 1) * 2), float(gl_VertexID & 2));
  uv = u;
  gl_Position = vec4(2.0 * u.x - 1.0, 1.0 - 2.0 * u.y, 0.5, 1.0);
}
