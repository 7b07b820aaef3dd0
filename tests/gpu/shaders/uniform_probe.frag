#version 450
// Each pixel column shows one part of the block, so every offset is checked.
layout(binding = 1, std140) uniform probe_frame {
  float scalar;                // 0
  vec2 pair;                   // 8
  vec3 trio;                   // 16
  float tail;                  // 28
  layout(row_major) mat4 m;    // 32
  vec4 last;                   // 96
};
layout(location = 0) in vec2 shown;
layout(location = 0) out vec4 color;
void main() {
  int column = int(gl_FragCoord.x);
  if (column == 0) color = vec4(scalar, pair, tail);
  else if (column == 1) color = vec4(trio, 1.0);
  else if (column == 2) color = vec4(1.0, 0.0, 0.0, 0.0) * m;
  else if (column == 3) color = vec4(0.0, 0.0, 0.0, 1.0) * m;
  else if (column == 4) color = last;
  else color = vec4(shown, 0.0, 1.0);
}
