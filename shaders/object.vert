#version 450
// Object vertex stage of the reef: floor tiles, reef modules and fish, for
// the camera pass and the shadow pass alike. Fish bend along their body
// axis (model-space x) with three joint matrices, fins swing and gills
// breathe; reef modules sway with the current and give way to passing fish.

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec4 in_tangent;
layout(location = 3) in vec2 in_uv;
layout(location = 4) in vec4 in_colour;
layout(location = 5) in vec4 in_motion;

layout(std140, binding = 0, row_major) uniform object_frame {
  mat4 _29_vp;
  mat4 _29_model;
  mat4 _29_spine[3];
  vec4 _29_motion_time;
  vec4 _29_object_info;
};

layout(location = 0) out vec3 out_rest_world;
layout(location = 1) out vec3 out_world;
layout(location = 2) out vec3 out_normal;
layout(location = 3) out vec4 out_tangent;
layout(location = 4) out vec2 out_uv;
layout(location = 5) out vec4 out_colour;
layout(location = 6) out vec4 out_motion;

float smooth01(float v) {
  v = clamp(v, 0.0, 1.0);
  return v * v * (3.0 - 2.0 * v);
}

// Fins flap about a hinge near their root: the swing grows with the fin
// weight, is calmer when the fish swims hard and leans into a turn. The
// gill region pulses gently sideways with the breath.
vec3 animate_fins(vec3 p, float clock) {
  float fin_phase = _29_motion_time.y;
  float breath_phase = _29_motion_time.z;
  float turn = _29_motion_time.w;
  float drive = _29_object_info.y;
  float fin = in_motion.z;
  if (fin > 0.0) {
    float amplitude = 0.0065 * (1.0 - 0.55 * clamp(drive, 0.0, 1.0));
    float swing = sin(fin_phase + 6.2831853 * in_motion.w) * amplitude + clamp(turn, -2.0, 2.0) * 0.0022;
    p.z += fin * swing;
    p.y += fin * 0.25 * amplitude * cos(fin_phase + 6.2831853 * in_motion.w);
  }
  float gill = smooth01((p.x - 0.012) / 0.012) * (1.0 - smooth01((p.x - 0.03) / 0.01));
  p.z *= 1.0 + gill * 0.06 * sin(breath_phase);
  return p;
}

void main() {
  float clock = _29_motion_time.x;
  float object_class = _29_object_info.x;
  vec3 p = in_position;
  vec3 n = in_normal;
  vec3 t = in_tangent.xyz;
  vec3 world_offset = vec3(0.0);

  if (abs(object_class - 1.0) < 0.5) {
    p = animate_fins(p, clock);
    float x = in_position.x;
    float w_rest = smooth01((x + 0.016) / 0.054);
    float u1 = 1.0 - smooth01((x + 0.079) / 0.046);
    float u2 = 1.0 - smooth01((x + 0.121) / 0.033);
    mat4 skin = mat4(1.0) * w_rest + _29_spine[0] * max(1.0 - w_rest - u1, 0.0) + _29_spine[1] * max(u1 - u2, 0.0) +
                _29_spine[2] * u2;
    p = (vec4(p, 1.0) * skin).xyz;
    n = (vec4(n, 0.0) * skin).xyz;
    t = (vec4(t, 0.0) * skin).xyz;
  } else if (object_class < 0.5) {
    // Reef sway: slow layered sines of the clock, the module's own phase and
    // the vertex's phase, weighted by the square of the sway weight.
    float sway = in_motion.z * in_motion.z;
    float phase = clock;
    float own = 6.2831853 * in_motion.w;
    // Long blades roll a travelling wave up the blade; everything else sways
    // gently. Both are two pairs of sines, so the pair is chosen first and
    // the sines run once: a software rasteriser pays for every branch of a
    // vertex stage on every vertex.
    bool blade = abs(_29_object_info.y - 2.0) < 0.5;
    vec4 amplitude = blade ? vec4(0.0105, 0.004, 0.0078, 0.003) : vec4(0.0042, 0.0017, 0.0035, 0.0014);
    vec4 angle = blade ? vec4(0.52 * phase + own + 7.0 * in_position.y, 1.31 * phase + 1.7 * own,
                              0.45 * phase + 1.3 * own + 5.0 * in_position.y + 1.5707963, 1.13 * phase + own)
                       : vec4(0.83 * phase + own, 1.97 * phase + 1.3 * own, 0.71 * phase + 0.6 + own,
                              2.3 * phase + 0.7 * own);
    vec4 wave = amplitude * sin(angle);
    vec2 d = vec2(wave.x + wave.y, wave.z + wave.w);
    // Fish swimming through soft growth push it aside; the push breathes a
    // little with the clock so the plants settle back softly.
    d += _29_object_info.zw * in_motion.z * (0.75 + 0.25 * sin(2.1 * phase + own));
    d *= sway;
    world_offset = vec3(d.x, -dot(d, d) * 14.0, d.y);
  }

  vec4 rest = vec4(in_position, 1.0) * _29_model;
  vec4 world = vec4(p, 1.0) * _29_model;
  vec3 world_normal = normalize((vec4(n, 0.0) * _29_model).xyz + vec3(0.0, 1e-6, 0.0));
  world.xyz += world_offset;
  if (object_class < 0.5 && in_colour.w < 1.0) {
    float pulse = 0.5 + 0.5 * sin(2.3 * clock + 6.2831853 * in_motion.w);
    world.xyz += world_normal * (1.0 - in_colour.w) * 0.00122 * pulse;
  }

  out_rest_world = rest.xyz;
  out_world = world.xyz;
  out_normal = world_normal;
  out_tangent = vec4((vec4(t, 0.0) * _29_model).xyz, in_tangent.w);
  out_uv = in_uv;
  out_colour = in_colour;
  out_motion = in_motion;
  gl_Position = world * _29_vp;
}
