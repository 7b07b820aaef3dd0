#version 450
// The rising bubble plume: 110 camera-facing quads whose whole life is a
// function of the instance number and the clock, so the CPU keeps no state.

layout(std140, binding = 0, row_major) uniform plume_frame {
  mat4 _52_plume_vp;
  vec4 _52_plume_right_time;
  vec4 _52_plume_up_origin;
};

layout(location = 0) out vec2 out_corner;
layout(location = 1) out float out_visibility;
layout(location = 2) out vec3 out_centre;

float smooth01(float x) { return x * x * (3.0 - 2.0 * x); }

float bubble_hash(float k, float o) { return fract(sin((k + o) * 87.13 + 1.57) * 1743.33); }

const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, -1.0), vec2(1.0, 1.0),
                                vec2(-1.0, 1.0));

void main() {
  float k = float(gl_InstanceID);
  float t = _52_plume_right_time.w;
  float x0 = _52_plume_up_origin.w;
  vec3 right = _52_plume_right_time.xyz;
  vec3 up = _52_plume_up_origin.xyz;

  float h0 = bubble_hash(k, 1.0);
  float h1 = bubble_hash(k, 69.0);
  float h2 = bubble_hash(k, 24.0);
  float p = fract(t * (0.18 + 0.2 * h0) + h1);
  float visibility = (1.0 - smooth01(max(0.0, (p - 0.972) / 0.028))) * smooth01(min(1.0, p / 0.018));
  float w = h0 * h0 * sin(7.6 * t + 11.685 * p + k + 1.0);
  vec3 centre;
  centre.x = x0 + (h2 - 0.5) * (0.018 + 0.045 * p) + 0.008 * sin(0.81 * t + 6.765 * p + k + 1.0) + 0.014 * p +
             0.0034 * p * w;
  centre.y = 0.004 + 0.615 * p;
  centre.z = -0.48 + 0.087 * (h1 - 0.5) + 0.012 * sin(7.995 * p + 0.83 * (k + 1.0));
  float r = (0.86 + 0.3 * p) * (0.00146 + 0.0048 * h0 * h0);
  float q = 1.0 + 0.19 * h0 * h0 + 0.068 * w;

  vec2 c = corners[gl_VertexID % 6];
  vec3 position = centre + (right * c.x * q + up * c.y / q) * r;
  out_corner = c;
  out_visibility = visibility;
  out_centre = centre;
  gl_Position = vec4(position, 1.0) * _52_plume_vp;
}
