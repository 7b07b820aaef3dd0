#version 450
// Shows yzw of the block the vertex stage reads too.
layout(binding = 0, std140) uniform shared_frame {
  vec4 value;
};
layout(location = 0) out vec4 color;
void main() { color = vec4(value.yzw, 1.0); }
