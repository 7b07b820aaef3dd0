/*
 * Places the fish of a reef school and moves them in fixed steps. populate sets the seed, then
 * resize spawns fish one at a time, each placed with regard to those already there. school_step
 * turns activity, target and timer into a wished direction, then eases turn, pitch, drive and
 * speed toward goals before it writes the new position. The ellipsoid test in clearance serves
 * placement, steering and collision alike. Randomness comes from a generator state held in each
 * fish, so the order of draws is part of the result.
 */
#include "life/fish_school.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "life/fish_activity.h"
#include "life/fish_kinds.h"
#include "life/random_stream.h"

namespace tidemere {

namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// Gives the angle between -pi and pi, so a heading error means the shorter way round: from 3.0 to
// -3.0 is +0.283, not -6.
float wrap_angle(float a) { return std::remainder(a, two_pi); }
float wrap_phase(float a) { return std::fmod(a, two_pi); }
float smoothstep01(float w) { return w * w * (3.0f - 2.0f * w); }

// i must be the index the fish is about to get. Adding, removing or reordering a random draw
// changes the values of those after it.
Fish spawn_fish(const FishSchool& school, const ReefLayout& layout, int i) {
  Fish f;
  uint32_t s = static_cast<uint32_t>(i) * 7919u + static_cast<uint32_t>(school.seed);
  // A zero sum is replaced, so the generator never starts from 0.
  f.rng = s == 0 ? 1u : s;
  const FishKind& kind = fish_kinds[i % 12];
  f.mesh_kind = kind.mesh_kind;
  f.size = kind.size;
  f.tempo = next_range(f.rng, 0.8f, 1.22f);
  if (f.mesh_kind == 32) f.tempo *= 1.19f;
  Vec3 p = pick_free_point(school, layout, i, f.size, f.rng, true);
  // The first fish has a fixed place, but the search above still runs and advances its generator.
  if (i == 0) p = {0.095f, 0.365f, 0.202f};
  set_position(f, p);
  float base_yaw;
  // Fish to the right of 0.08 face left (a yaw near pi) and the others right, each with a target
  // 0.3 ahead, so they start by swimming across the tank.
  if (p.x > 0.08f) {
    base_yaw = 3.08f;
    f.target = {p.x - 0.3f, p.y, p.z};
  } else {
    base_yaw = 0.06f;
    f.target = {p.x + 0.3f, p.y, p.z};
  }
  f.yaw = base_yaw + next_range(f.rng, -0.2f, 0.2f);
  f.swim_phase = next_range(f.rng, 0.0f, two_pi);
  f.fin_phase = next_range(f.rng, 0.0f, two_pi);
  f.breath_phase = next_range(f.rng, 0.0f, two_pi);
  f.timer = next_range(f.rng, 2.1f, 5.8f);
  f.speed = next_range(f.rng, 0.032f, 0.077f);
  f.activity = Activity::cruise;
  f.drive = 0.46f;
  return f;
}

// gain turns heading error into a wanted turn rate, limit caps that rate, and response is how fast
// the actual rate closes on it.
struct Steering {
  float gain, limit, response;
};

}  // namespace

// Measures against the ellipsoid inscribed in the grown box, so a point in a corner of that box
// still counts as clear. Scaling by the smallest half extent never overstates the gap: with half
// extents 0.2, 0.1, 0.1 and a point 0.3 from the centre along x, q is 1.5 and the result 0.05,
// though the real gap is 0.1.
Clearance clearance(Vec3 p, const ReefModule& m, float margin) {
  const float hx = (m.box_max[0] - m.box_min[0]) * 0.5f + margin;
  const float hy = (m.box_max[1] - m.box_min[1]) * 0.5f + 0.44f * margin;
  const float hz = (m.box_max[2] - m.box_min[2]) * 0.5f + 0.54f * margin;
  const Vec3 c{(m.box_max[0] + m.box_min[0]) * 0.5f, (m.box_max[1] + m.box_min[1]) * 0.5f,
               (m.box_max[2] + m.box_min[2]) * 0.5f};
  const Vec3 q{(p.x - c.x) / hx, (p.y - c.y) / hy, (p.z - c.z) / hz};
  Clearance out;
  out.distance = (length(q) - 1.0f) * std::min({hx, hy, hz});
  // Dividing by the half extents again gives the surface gradient, not the direction from the
  // centre. At the centre q is zero, hence the fallback direction.
  out.normal = normalise_or({q.x / hx, q.y / hy, q.z / hz}, {1, 0, 0});
  return out;
}

bool is_free_point(const ReefLayout& layout, Vec3 point, float margin) {
  for (const ReefModule& m : layout.modules) {
    if (clearance(point, m, margin).distance < 0.008f) return false;
  }
  return true;
}

// Draws up to 64 random points and keeps the free one farthest from its nearest neighbour,
// stopping early once that distance exceeds enough.
Vec3 pick_free_point(const FishSchool& school, const ReefLayout& layout, int fish_index, float size,
                     uint32_t& rng, bool spawning) {
  const float margin = 0.13f * size;
  const float enough = spawning ? 0.205f : 0.13f;
  // Returned untested if all 64 draws are blocked.
  Vec3 best{0.0f, 0.51f, 0.18f};
  float best_r = -1.0f;
  for (int attempt = 0; attempt < 64; ++attempt) {
    Vec3 p;
    p.x = next_range(rng, -0.56f, 0.56f);
    p.y = next_range(rng, 0.1f, 0.53f);
    p.z = next_range(rng, -0.39f, 0.24f);
    if (!is_free_point(layout, p, margin)) continue;
    // Starting at 1 means a school with no other fish accepts the first free point.
    float r = 1.0f;
    for (int k = 0; k < static_cast<int>(school.fish.size()); ++k) {
      if (k == fish_index) continue;
      const Vec3 d = p - position(school.fish[k]);
      // Spawning ignores depth, so that new fish do not cover each other when seen from the front.
      const float dist = spawning ? std::hypot(d.x, d.y) * 0.95f : length(d);
      r = std::min(r, dist);
    }
    if (r > best_r) {
      best_r = r;
      best = p;
    }
    if (r > enough) break;
  }
  return best;
}

void populate(FishSchool& school, const ReefLayout& layout, int layout_index, int count) {
  school.layout = layout_index;
  // Computed unsigned so that overflow wraps. It must be set before resize, since spawn_fish reads
  // it; layout 2 gives 103329.
  school.seed = static_cast<int32_t>(static_cast<uint32_t>(layout_index) * 5129u + 93071u);
  school.fish.clear();
  school.fish.reserve(max_fish);
  resize(school, layout, count);
}

void resize(FishSchool& school, const ReefLayout& layout, int count) {
  // A count of 0 or less still leaves one fish.
  count = std::clamp(count, 1, max_fish);
  school.fish.reserve(max_fish);
  if (static_cast<int>(school.fish.size()) > count) school.fish.resize(count);
  while (static_cast<int>(school.fish.size()) < count) {
    school.fish.push_back(spawn_fish(school, layout, static_cast<int>(school.fish.size())));
  }
}

void school_step(FishSchool& school, const ReefLayout& layout, float dt, double clock) {
  const int n = static_cast<int>(school.fish.size());
  // Neighbours are read from this copy, so separation does not depend on which fish moved earlier
  // in the loop.
  std::array<Vec3, max_fish> snapshot{};
  for (int i = 0; i < n && i < max_fish; ++i) snapshot[i] = position(school.fish[i]);

  for (int i = 0; i < n && i < max_fish; ++i) {
    // Runs before the fields are read, so the rest of the step uses the activity and timer it
    // leaves behind.
    activity_bookkeeping(school, layout, i, dt);
    Fish& f = school.fish[i];
    const Activity act = f.activity;
    const bool hover = act == Activity::hover;
    const bool frantic = act == Activity::startle && f.timer > 1.0f;
    const bool directed = act == Activity::guided || act == Activity::gathering;
    const bool feeding = act == Activity::feeding;
    const Vec3 pos = position(f);

    const float cp = std::cos(f.pitch);
    // Positive yaw turns toward negative z; the atan2 for the heading error below uses the same
    // sign.
    const Vec3 h{std::cos(f.yaw) * cp, std::sin(f.pitch), -std::sin(f.yaw) * cp};

    // Desired direction.
    Vec3 d = h;
    float guide_w = 0.0f;
    const bool arc = act == Activity::guided && f.guide_duration > 0.0f;
    if (!hover) {
      d = normalise_or(f.target - pos, {1, 0, 0});
      if (arc) {
        // Time since the swim began, less the delay. While it is negative guide_w is 0 and the
        // fish holds its heading. Duration 3.55, delay 0.14 and timer 3.295 give 0.115, half of
        // the fade-in.
        const float e = f.guide_duration - f.timer - f.guide_delay;
        guide_w = smoothstep01(std::clamp(e / 0.23f, 0.0f, 1.0f));
        const float a = std::clamp(e / (f.guide_duration - f.guide_delay), 0.0f, 1.0f);
        // 0 at both ends and 1 halfway, so the waypoint swings out by the full guide_arc and comes
        // back to the target.
        const float bump = 4.0f * a * (1.0f - a);
        const Vec3 waypoint{f.target.x + bump * f.guide_arc.x,
                            std::clamp(f.target.y + bump * f.guide_arc.y, 0.1f, 0.53f),
                            std::clamp(f.target.z + bump * f.guide_arc.z, -0.39f, 0.24f)};
        d = normalise_or(waypoint - pos, {1, 0, 0}) * guide_w + h * (1.0f - guide_w);
      }
    }

    // Look ahead, then steer around modules and neighbours.
    const Vec3 look = pos + h * (0.5f * f.speed + 0.036f);
    const float avoid_margin = 0.13f * f.size;
    for (const ReefModule& m : layout.modules) {
      const Clearance c = clearance(look, m, avoid_margin);
      // The push starts at 0.046 and grows as the gap closes: 1.26 at a gap of 0.01, at most 2.1.
      // It can outweigh the wished direction, which has length 1 at most.
      if (c.distance < 0.046f) d += c.normal * std::clamp((0.046f - c.distance) * 35.0f, 0.0f, 2.1f);
    }
    for (int k = 0; k < n && k < max_fish; ++k) {
      if (k == i) continue;
      // Sizes 0.66 and 0.65 give a personal space of about 0.12.
      const float r = (school.fish[k].size + f.size) * 0.075f + 0.022f;
      const Vec3 away = look - snapshot[k];
      const float dist = length(away);
      if (dist < r) d += normalise_or(away, {1, 0, 0}) * ((1.0f - dist / r) * 1.45f);
    }
    if (f.mesh_kind == 33 && !hover && act != Activity::approach) {
      for (int k = 0; k < n && k < max_fish; ++k) {
        if (k == i || school.fish[k].mesh_kind != 33) continue;
        const Vec3 toward = snapshot[k] - snapshot[i];
        const float dist = length(toward);
        // Kind 33 draws together with a constant pull of 0.36 per neighbour. The lower bound
        // leaves close pairs to the separation above and keeps dist from being zero.
        if (dist > 0.16f && dist < 0.47f) d += toward * (0.36f / dist);
      }
    }

    // Reduced in double before the cast, because a large clock value in float would make the sines
    // below move in jerks.
    const double wobble = std::fmod(i * 1.73 + static_cast<double>(f.tempo) * clock, 8192.0);
    const float W = static_cast<float>(wobble);

    // Turning.
    const float error = wrap_angle(std::atan2(-d.z, d.x) - f.yaw);
    const Steering steer = frantic ? Steering{5.0f, 5.7f, 9.0f}
                           : directed ? Steering{5.0f, 4.7f, 9.0f}
                           : feeding  ? Steering{3.2f, 2.25f * f.tempo, 4.4f}
                                      : Steering{3.2f, 2.05f, 4.4f};
    // The product of dt and response must stay well below 1 here and in the easings below, or they
    // overshoot; the largest rate, 16, gives 0.27 at 1/60 second.
    f.turn += (std::clamp(steer.gain * error, -steer.limit, steer.limit) - f.turn) * dt * steer.response;
    f.yaw = wrap_angle(f.yaw + f.turn * dt);

    const float pitch_target = hover ? 0.045f * std::sin(2.0f * W)
                                     : std::clamp(std::atan2(d.y, std::hypot(d.x, d.z)), -0.38f, 0.38f);
    f.pitch += (pitch_target - f.pitch) * dt * 2.8f;
    f.bank += (std::clamp(-0.12f * f.turn, -0.24f, 0.24f) - f.bank) * dt * 3.8f;

    // Effort.
    const float pulse = 0.5f + 0.5f * std::sin(0.92f * std::sin(0.83f * W) + 2.55f * W);
    const float base = f.mesh_kind == 32 ? 0.35f : (f.mesh_kind == 30 || f.mesh_kind == 31) ? 0.09f : 0.18f;
    // Squaring the pulse makes short bursts between longer glides, and a lower base makes the
    // contrast stronger.
    float drive_target = hover ? 0.075f : 0.1f * std::fabs(f.turn) + base + (0.91f - base) * pulse * pulse;
    if (directed) drive_target = std::max(drive_target, 0.68f);
    if (frantic) drive_target = 1.0f;
    f.drive += (drive_target - f.drive) * dt * (frantic ? 16.0f : 4.1f);

    // Speed.
    float v = 0.002f;
    if (!hover) {
      const float gap = length(f.target - pos);
      if (feeding) {
        v = std::min(0.178f * f.tempo, 1.05f * gap) * (0.2f * pulse + 0.8f) / (0.28f * std::fabs(f.turn) + 1.0f);
      } else {
        // Limiting by gap slows the fish as it nears its target.
        v = std::min(gap, 0.12f * f.tempo) * (0.45f * f.drive + 0.72f) / (0.33f * std::fabs(f.turn) + 1.0f);
      }
      if (act == Activity::startle) v *= 2.8f;
      if (directed) v *= 2.45f;
      // During the delay this equals the current speed, so a guided fish changes pace only as
      // guide_w rises.
      if (arc) v = f.speed + guide_w * (v * f.guide_speed * (0.23f * pulse + 0.86f) - f.speed);
    }
    const float speed_response = frantic ? 12.0f : directed ? 7.0f : feeding ? 5.0f : hover ? 3.2f : 1.85f;
    f.speed += (v - f.speed) * dt * speed_response;

    // Move, keep out of the modules and inside the tank.
    Vec3 p = pos + h * (f.speed * dt);
    const float hit_margin = 0.115f * f.size;
    for (const ReefModule& m : layout.modules) {
      const Clearance c = clearance(p, m, hit_margin);
      // Moves out by at most 0.13 * dt per module, so a fish inside one slides out over several
      // steps instead of jumping.
      if (c.distance < 0.0f) p += c.normal * std::min(-c.distance, 0.13f * dt);
    }
    // Comes after the push, so the tank walls have the last word.
    p.x = std::clamp(p.x, tank_min_x, tank_max_x);
    p.y = std::clamp(p.y, tank_min_y, tank_max_y);
    p.z = std::clamp(p.z, tank_min_z, tank_max_z);
    set_position(f, p);

    // Wrapping keeps the growing phases precise. The gesture responses also read the swim and fin
    // phases to vary their targets.
    f.swim_phase = wrap_phase(f.swim_phase + (std::fabs(f.turn) + 5.9f * f.drive + 4.3f) * dt * f.tempo);
    f.fin_phase = wrap_phase(f.fin_phase + (hover ? 14.1f : 1.5f * f.drive + 9.6f) * dt * f.tempo);
    f.breath_phase = wrap_phase(f.breath_phase + (0.6f * f.drive + 3.7f) * dt * f.tempo);
  }
}

}  // namespace tidemere
