#version 450
// The habitat's open water behind everything: the three water colours from
// the surface down, a bright band under the surface with its ripple,
// slanting shafts of light that drift with time, and on screens wider than
// the habitat the painted banks beyond its left and right edges.
//
// Bank convention (what the content generator paints): the left half of
// the picture is the left bank from the far left (u = 0) to the frame's
// edge (u = 0.5), the right half the right bank from the frame's edge
// outward; the surface is at the top.

layout(location = 0) in vec2 in_uv;

layout(std140, binding = 0) uniform water_palette {
  vec4 _127_upper;   // upper water colour, brightness g
  vec4 _127_middle;  // middle water colour, 1 when the banks are bound
  vec4 _127_lower;   // lower water colour
  vec4 _127_column;  // relative width, 1, time, night
};

layout(binding = 0) uniform sampler2D panoramic_banks;

layout(location = 0) out vec4 out_colour;

// 1: whole powers by repeated products rather than pow (an exp and a log
// each, the costliest maths a software rasteriser runs per pixel).
layout(constant_id = 0) const int product_powers = 0;

float power(float x, int n) {
  if (product_powers == 0) return pow(x, float(n));
  float x2 = x * x;
  float x4 = x2 * x2;
  return n == 4 ? x4 : n == 6 ? x4 * x2 : x4 * x4;
}

void main() {
  float w = _127_column.x;
  float t = _127_column.z;
  float night = _127_column.w;
  float g = _127_upper.w;
  float x = (in_uv.x * 2.0 - 1.0) * 350.0 * w;
  float y = (in_uv.y * 2.0 - 1.0) * 197.0;

  float h = in_uv.y;
  vec3 colour = h > 0.5 ? mix(_127_middle.rgb, _127_upper.rgb, (h - 0.5) * 2.0) : mix(_127_lower.rgb, _127_middle.rgb, h * 2.0);

  // Light shafts from the surface, slanting and slowly wandering.
  float s = x + (197.0 - y) * 0.38;
  float shafts = 0.0;
  shafts += power(0.5 + 0.5 * sin(s * 0.021 + t * 0.13), 6);
  shafts += 0.7 * power(0.5 + 0.5 * sin(s * 0.047 - t * 0.09 + 1.7), 8);
  shafts += 0.5 * power(0.5 + 0.5 * sin(s * 0.011 + t * 0.05 + 4.1), 4);
  colour += _127_upper.rgb * shafts * 0.16 * smoothstep(-200.0, 197.0, y);
  // The surface seen from below: a bright rippling band.
  float ripple = 0.5 + 0.5 * sin(x * 0.09 + sin(x * 0.023 + t * 0.7) * 3.0 + t * 1.1);
  colour += vec3(0.9, 0.95, 1.0) * smoothstep(150.0, 197.0, y) * (0.16 + 0.12 * ripple);

  if (_127_middle.w > 0.5 && w > 1.0) {
    float edge = 330.0, far = max(350.0 * w, edge + 1.0);
    float out_share = clamp((abs(x) - edge) / (far - edge), 0.0, 1.0);
    if (out_share > 0.0) {
      float u = x < 0.0 ? 0.5 * (1.0 - out_share) : 0.5 + 0.5 * out_share;
      vec3 bank = texture(panoramic_banks, vec2(u, 1.0 - in_uv.y)).rgb;
      colour = mix(colour, bank, smoothstep(0.0, 0.3, out_share) * 0.92);
    }
  }

  colour *= g * 1.15;
  // Moonlight: mostly the water's brightness in a cool blue, a little of its
  // own hue kept, so tea-brown or green water does not sink to black.
  float luma = dot(colour, vec3(0.3, 0.55, 0.15));
  colour = mix(colour, luma * vec3(0.46, 0.56, 0.86) + colour * 0.22, night * 0.85);
  out_colour = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
