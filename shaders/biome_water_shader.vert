#version 450
// One triangle over the whole target, for the habitat's water; out_uv runs
// 0..1 across the visible target with y = 0 at the bottom.

layout(location = 0) out vec2 out_uv;

void main() {
  vec2 u = vec2(float((gl_VertexID & 1) * 2), float(gl_VertexID & 2));
  out_uv = u;
  gl_Position = vec4(2.0 * u - 1.0, 0.99999, 1.0);
}
