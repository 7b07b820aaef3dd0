#version 450
// Vertex stage of every habitat model, for the camera pass and the shadow
// cast alike. Scenery is laid out in habitat units; animals are posed from
// their model units by scale, roll (drift) and heading, after their own
// motion: fish beat a travelling wave down the body, jellies pulse their
// bells and trail their tentacles, rays ripple their wings, crawlers and
// tethered animals twitch, plants and kelp sway with the current.
//
// Animals are placed in the layout's own sense, y growing downward from the
// frame's centre (pointer positions arrive the same way), while models and
// scenery are built with y up; the placement's y is turned over here.
// Rays lying on the bed are tipped toward the viewer after their heading
// turn, so their backs show whichever way they face.
//
// The habitat is seen straight on (x right, y up, z toward the viewer), so
// the camera pass is an orthographic projection of the visible half-width
// and half-height. The cast pass looks down from the surface instead: x
// across, z along the shadow map, height as depth, so the highest caster
// over a spot wins.

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in float in_weight;

layout(std140, binding = 0) uniform biome_frame {
  vec4 _18_lens_time;  // half-width, half-height, time, cast pass
  vec4 _18_placement;  // position, render scale
  vec4 _18_gait;       // kind, gait phase, heading (animals) or stretch (scenery), sway
  vec4 _18_specimen;   // length, height, drift, exposure offset
};

layout(location = 0) out vec3 out_world;
layout(location = 1) out vec2 out_uv;
layout(location = 2) out float out_weight;
layout(location = 3) out vec2 out_shadow_uv;  // where this point falls in the cast map
layout(location = 4) out float out_glow;       // floaters glow faintly at night
layout(location = 5) out vec3 out_round;       // animals: a rounded normal, 0 for scenery

// Which models a program places: 0 every kind, 1 scenery only, 2 animals
// only, 3 the light shafts and 4 the backdrop (both scenery). A software rasteriser runs both sides of a branch, so programs that
// know their side skip the other's arithmetic.
layout(constant_id = 0) const int model_class = 0;

const float ray_tilt = 0.42;  // radians (resting_ray_tilt on the CPU side); the far edge rises
const float ray_drop = 0.5;  // model units the ray's body lies below its origin (ray_body_drop)

bool is_scenery(int kind) { return kind == 0 || kind == 2 || kind == 3 || kind == 4 || kind == 10 || kind == 12; }
bool is_floater(int kind) { return kind == 8 || kind == 9 || kind == 15 || kind == 19; }

vec3 sway_scenery(vec3 p, int kind, float w, float t) {
  if (kind == 10 && _18_gait.z > 0.0) p.x *= _18_gait.z;
  if (w > 0.0) {
    float phase = p.x * 0.013 + p.z * 0.021;
    p.x += w * (7.0 * sin(t * 0.55 + phase) + 2.5 * sin(t * 1.3 + phase * 3.1));
    p.z += w * 2.5 * sin(t * 0.8 + phase * 1.7);
  }
  return p;
}

vec3 animate_animal(vec3 p, int kind, float w) {
  float phase = _18_gait.y;
  float sway = _18_gait.w;
  if (is_floater(kind)) {
    float pulse = 0.5 + 0.5 * sin(phase);
    float squeeze = 1.0 - 0.16 * w * pulse;
    p.xz *= squeeze;
    p.y += 0.05 * w * pulse;
    float trail = clamp(w - 0.5, 0.0, 1.0);
    p.x += 0.07 * trail * trail * sin(phase * 0.6 + p.y * 3.5);
    p.z += 0.05 * trail * trail * cos(phase * 0.5 + p.y * 3.0);
  } else if (kind == 7) {
    p.y += 0.045 * w * sin(phase + p.x * 5.0) * (0.4 + 0.6 * sway);
  } else if (kind == 11 || kind == 13 || kind == 14 || kind == 17 || kind == 18) {
    p.y += 0.012 * w * sin(phase * 1.3 + p.x * 9.0);
    p.x += 0.02 * w * sin(phase * 0.8 + p.y * 6.0);
  } else {
    float amplitude = 0.1 * w * (0.35 + 0.65 * sway);
    p.z += amplitude * sin(phase + p.x * 5.5);
  }
  return p;
}

void main() {
  int kind = int(_18_gait.x + 0.5);
  float t = _18_lens_time.z;
  vec3 world;
  vec3 round_normal = vec3(0.0);
  bool scenery = model_class == 0 ? is_scenery(kind) : model_class != 2;
  if (scenery) {
    world = sway_scenery(in_position, kind, in_weight, t) + vec3(0.0, 0.0, _18_placement.z);
  } else {
    vec3 p = animate_animal(in_position, kind, in_weight);
    // Bodies are long along x: pointing away from that axis (a little more
    // across than up, as bodies are flatter than tall) gives a smooth normal
    // that the facets blend toward.
    vec3 r = vec3(0.0, in_position.y, 1.6 * in_position.z);
    if (dot(r, r) < 1e-10) r = vec3(0.0, 0.0, 1.0);
    float drift = _18_specimen.z;
    float heading = _18_gait.z;
    mat3 roll = mat3(1.0, 0.0, 0.0, 0.0, cos(drift), sin(drift), 0.0, -sin(drift), cos(drift));
    mat3 turn = mat3(cos(heading), 0.0, sin(heading), 0.0, 1.0, 0.0, -sin(heading), 0.0, cos(heading));
    mat3 tip = kind == 7 ? mat3(1.0, 0.0, 0.0, 0.0, cos(ray_tilt), sin(ray_tilt), 0.0, -sin(ray_tilt), cos(ray_tilt))
                         : mat3(1.0);
    mat3 pose = tip * turn * roll;
    if (kind == 7) {
      // Tipped about its own body, not about the origin above it.
      p = turn * roll * p + vec3(0.0, ray_drop, 0.0);
      p = tip * p - vec3(0.0, ray_drop, 0.0);
    } else {
      p = pose * p;
    }
    round_normal = normalize(pose * r);
    world = p * _18_placement.w + vec3(_18_placement.x, -_18_placement.y, _18_placement.z);
  }
  out_world = world;
  out_uv = in_uv;
  out_weight = in_weight;
  out_glow = is_floater(kind) ? 1.0 : 0.0;
  out_round = round_normal;
  out_shadow_uv = vec2(0.5 + 0.5 * world.x / _18_lens_time.x, 0.5 - 0.5 * (world.z + 30.0) / 230.0);
  if (_18_lens_time.w > 0.5) {
    gl_Position = vec4(world.x / _18_lens_time.x, (world.z + 30.0) / 230.0, 1.0 - (world.y + 197.0) / 420.0, 1.0);
  } else {
    gl_Position = vec4(world.x / _18_lens_time.x, world.y / _18_lens_time.y, 0.5 - world.z / 1400.0, 1.0);
  }
}
