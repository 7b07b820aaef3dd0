#version 450
// Every overlay quad: six vertices generated from the vertex number, placed
// by a rectangle in target coordinates (0..1 across, 0..1 down) at the depth
// carried by the mapping mode, so the same program serves flat interface
// quads (depth 0) and furnishings standing in the tank.

layout(std140, binding = 0) uniform furnishing_rect {
  vec4 _33_bounds;   // x, y, width, height in target coordinates
  vec4 _33_mapping;  // x = depth of the quad
};

layout(location = 0) out vec2 out_local;  // 0..1 across the quad, v down

const vec2 corners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 0.0), vec2(1.0, 1.0),
                                vec2(0.0, 1.0));

void main() {
  vec2 c = corners[gl_VertexID % 6];
  vec2 p = _33_bounds.xy + c * _33_bounds.zw;
  out_local = c;
  gl_Position = vec4(2.0 * p.x - 1.0, 1.0 - 2.0 * p.y, _33_mapping.x, 1.0);
}
