#version 450
// vertex: fullscreen
// One separable pass of the soft-shadow blur: five taps along the axis,
// offsets in texture coordinates so the softness does not depend on the
// map's resolution.

layout(location = 0) in vec2 in_uv;

layout(std140, binding = 0) uniform filter_params {
  vec4 _27_filter_axis;
};

layout(binding = 0) uniform sampler2D penumbra_source;

layout(location = 0) out vec4 out_colour;

void main() {
  vec2 t = vec2(in_uv.x, 1.0 - in_uv.y);
  vec2 d = _27_filter_axis.xy;
  out_colour = 0.228 * texture(penumbra_source, t) +
               0.307 * (texture(penumbra_source, t + 1.38 * d) + texture(penumbra_source, t - 1.38 * d)) +
               0.079 * (texture(penumbra_source, t + 3.23 * d) + texture(penumbra_source, t - 3.23 * d));
}
