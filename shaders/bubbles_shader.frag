#version 450
// A bubble: a quad shaded as a small lit transparent sphere with a bright
// specular spark, a darker rim and an anti-aliased edge.

layout(location = 0) in vec2 in_corner;
layout(location = 1) in float in_visibility;
layout(location = 2) in vec3 in_centre;

layout(std140, binding = 1) uniform bubble_lighting {
  vec4 _105_bubble_light;
};

layout(location = 0) out vec4 out_colour;

float smooth01(float x) { return x * x * (3.0 - 2.0 * x); }

void main() {
  vec3 L = _105_bubble_light.xyz;
  float n = _105_bubble_light.w;
  vec2 c = in_corner;
  float r2 = dot(c, c);
  float radius = sqrt(r2);
  float f = max(0.04, fwidth(radius));
  float e = 1.0 - smooth01(clamp((radius - (1.0 - f)) / f, 0.0, 1.0));
  if (e <= 0.001) discard;

  vec3 normal = vec3(c.x, c.y, sqrt(max(1.0 - r2, 0.0001)));
  float s = pow(max(dot(normal, normalize(L + vec3(0.0, 0.0, 1.0))), 0.0), 25.0);

  float depth_below = max(0.0, 0.62 - in_centre.y);
  vec2 pool = in_centre.xz + (0.62 - in_centre.y) * L.xz / L.y - vec2(0.34, 0.02);
  float gx = pool.x / (0.44 + 0.12 * depth_below);
  float gz = pool.y / (0.55 + 0.12 * depth_below);
  float g = exp(-(gx * gx + gz * gz));
  float m = 1.0 + n * (0.95 * g - 0.63);

  vec3 base = vec3(0.07, 0.17, 0.22) + smooth01(clamp((c.y + 0.7) / 1.4, 0.0, 1.0)) * vec3(0.61, 0.66, 0.68);
  vec3 colour = base * (0.5 + 0.5 * m) + s * m * vec3(0.75, 0.71, 0.57);
  float rim = 1.0 - normal.z;
  float alpha = min(0.94, 1.16 * s + 0.1 + 0.96 * rim * rim) * e * in_visibility;
  out_colour = vec4(colour, alpha);
}
