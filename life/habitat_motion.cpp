/*
 * Moves habitat animals by giving each a point to chase and pulling it there with a damped spring.
 * The point swings around the animal's home on a curve chosen by its kind, and a running response
 * blends it toward the response target. Tethered kinds have that point held near home, while
 * swimmers also push each other apart. habitat_step reads the response fields, counts their timer
 * down and clears the follow flag itself. Heading, drift and sway come last, because they depend
 * on the new motion.
 */
#include "life/habitat_motion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "life/habitat_placement.h"

namespace tidemere {

namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// These kinds swing their heading and drift more widely than other kinds, and through
// is_swimmer_kind they take part in the separation.
bool is_floater(uint32_t kind) { return kind == 8 || kind == 9 || kind == 15 || kind == 19; }

// The point an animal swings around its home at swim time f.
Vec3 moving_point(const HabitatAnimal& a, const HabitatModelInfo& info, int habitat, float t, float f) {
  const Vec3 home = a.home;
  const float ph = a.phase;
  const float L = info.length;
  switch (info.kind) {
    case 5: case 6: case 11: {
      // tanh flattens the sine, so the animal lingers at either end and crosses quickly: the peak
      // is tanh(2.4) = 0.98.
      const float s = std::tanh(2.4f * std::sin(0.57f * f));
      const float ax = info.kind == 6 ? 13.0f : 7.0f;
      const float ay = info.kind == 5 ? -6.0f : 2.0f;
      return {home.x + ax * s, home.y + ay * s, home.z + 2.0f * std::cos(f)};
    }
    case 7: {
      const float base = 0.5f + 0.5f * std::sin(0.84f * f);
      // The cube keeps p small for much of the cycle (0.125 at the midpoint), so the animal stays
      // near home and draws back only briefly, against its base heading and toward lower z.
      const float p = base * base * base;
      return {home.x - 0.54f * L * a.scale * std::cos(a.base_heading) * p, home.y + 2.0f * std::sin(f),
              home.z - std::min(0.47f * L * a.scale, 30.0f) * p};
    }
    case 8: case 9: case 19:
      // The bob in y runs on t, which is faster than the swing time f.
      return {home.x + 24.0f * std::sin(0.53f * f),
              home.y + 3.0f * std::sin(1.35f * t + ph) + 10.0f * std::cos(0.68f * f),
              home.z + 13.0f * std::sin(0.7f * f)};
    case 13:
      return {home.x + 8.0f * std::sin(0.39f * f), home.y - 1.6f * std::sin(0.39f * f), home.z};
    case 14:
      return {home.x + 3.0f * std::sin(0.19f * f), home.y - 1.6f * std::sin(0.19f * f), home.z};
    case 15:
      return {home.x + 16.0f * std::sin(0.69f * f), home.y + 14.0f * std::cos(0.78f * f), home.z + 8.0f * std::cos(f)};
    case 16: {
      const float s = std::tanh(2.0f * std::sin(0.75f * f));
      return {home.x + 22.0f * s, home.y + 2.4f * std::sin(1.4f * t + ph), home.z + 3.0f * s};
    }
    case 17: case 18: {
      const float s = std::tanh(3.0f * std::sin(0.69f * f));
      return {home.x + (info.kind == 17 ? 10.0f : 16.0f) * s, home.y - 2.1f * s, home.z + 2.0f * std::cos(f)};
    }
    default: {
      // Habitats 1 and 4 get a narrower swing than the others.
      const float A = habitat == 1 || habitat == 4 ? 47.0f : 68.0f;
      return {home.x + A * std::sin(f), home.y + 12.0f * std::sin(0.81f * f + ph),
              home.z + 9.0f * std::sin(0.7f * ph + 0.81f * f)};
    }
  }
}

float wrap_angle(float a) { return std::remainder(a, two_pi); }

}  // namespace

bool is_swimmer_kind(uint32_t kind) { return kind == 1 || is_floater(kind); }

// For these kinds habitat_step limits the chased point to 25 units sideways and 10 vertically from
// home.
bool is_tethered_kind(uint32_t kind) {
  switch (kind) {
    case 5: case 6: case 11: case 13: case 14: case 16: case 17: case 18: return true;
    default: return false;
  }
}

// Only these kinds switch to the stiff spring when a response sends them away.
bool is_startle_prone_kind(uint32_t kind) { return kind == 1 || kind == 6 || kind == 7 || kind == 16; }

// Handles the first 28 animals; those beyond that keep their state. Separation reads the position
// snapshot, so its result does not depend on the loop order.
void habitat_step(HabitatLife& life, float dt, double clock) {
  const int n = static_cast<int>(life.animals.size());
  std::array<Vec3, 28> snapshot{};
  for (int i = 0; i < n && i < 28; ++i) snapshot[i] = life.animals[i].position;
  // Wrapped in double first: below 65536 a float still resolves 1/256 second, finer than a 1/60
  // step.
  const float clock_wrapped = static_cast<float>(std::fmod(clock, 65536.0));

  for (int i = 0; i < n && i < 28; ++i) {
    HabitatAnimal& a = life.animals[i];
    const HabitatModelInfo info = model_info(life, a.model);
    const uint32_t kind = info.kind;
    const float t = clock_wrapped * a.tempo;
    const float f = 0.21f * t + a.phase;
    Vec3 point = moving_point(a, info, life.pack.habitat_index, t, f);

    // Blend toward a running response.
    float r = a.response_timer;
    bool arc = false;
    float ease = 1.0f;
    if (r > 0) {
      r = std::max(r - dt, 0.0f);
      a.response_timer = r;
      // Full weight until the last second (0.45 for a follow), then a linear release, so the
      // animal glides back to its swing.
      float w = std::min(r / (a.follow ? 0.45f : 1.0f), 1.0f);
      Vec3 aim = a.target;
      const float delay = a.swim_shape[0];
      arc = a.directed && a.response_length > 0;
      if (arc) {
        // Negative during the delay, which makes ease and therefore w zero. A directed response
        // must be longer than its delay, since the difference divides below.
        const float e = a.response_length - r - delay;
        const float s = std::clamp(e / 0.23f, 0.0f, 1.0f);
        ease = s * s * (3.0f - 2.0f * s);
        const float along = std::clamp(e / (a.response_length - delay), 0.0f, 1.0f);
        const float bump = 4.0f * along * (1.0f - along);
        aim = {a.target.x + bump * a.swim_shape[2],
               std::clamp(a.target.y + bump * a.swim_shape[3], -177.29999f, 177.29999f),
               std::clamp(a.target.z + bump * a.swim_shape[4], -224.0f, 160.0f)};
        w *= ease;
      }
      point = point * (1.0f - w) + aim * w;
    }
    // Clamped after the blend, so a response cannot pull the point farther either. Depth is not
    // limited, and the spring may carry the body slightly past the point.
    if (is_tethered_kind(kind)) {
      point.x = std::clamp(point.x, a.home.x - 25.0f, a.home.x + 25.0f);
      point.y = std::clamp(point.y, a.home.y - 10.0f, a.home.y + 10.0f);
    }

    const bool reacting = (a.directed || a.gather) && r > 0;
    const bool frantic = a.away && r > 1.15f && is_startle_prone_kind(kind);
    const bool following = a.follow && r > 0 && kind == 1;

    const Vec3 to_point = point - a.position;
    Vec3 accel;
    if (following) {
      // A follower steers by velocity: the wanted speed grows with distance up to a pulsing cap.
      // At 100 units it asks for 135 and, at tempo 1, gets between 52 and 92.
      Vec3 wanted = to_point * 1.35f;
      const float cap = a.tempo * 92.0f * (0.78f + 0.22f * std::sin(3.2f * t + a.phase));
      const float len = length(wanted);
      if (len > cap) wanted = wanted * (cap / len);
      accel = (wanted - a.motion) * 2.4f;
    } else {
      // Both pairs are a little under critical damping (ratios near 0.8), so an animal overshoots
      // slightly and settles; the frantic one is about four times as quick.
      const float k = frantic ? 13.0f : 0.82f;
      const float c = frantic ? 6.0f : 1.45f;
      accel = to_point * k - a.motion * c;
    }
    if (kind == 1 && reacting) {
      const float g = arc ? a.swim_shape[1] : 1.0f;
      const float b = arc ? ease : 1.0f;
      // Added to the spring above, not replacing it. During an arc's delay b is 0 and the extra
      // pull is absent.
      accel += (to_point * (4.7f * g) - a.motion * 2.9f) * b;
    }
    if (is_swimmer_kind(kind)) {
      for (int j = 0; j < n && j < 28; ++j) {
        if (j == i) continue;
        const HabitatAnimal& other = life.animals[j];
        const Vec3 apart = snapshot[i] - snapshot[j];
        const float D = length(apart);
        // Lengths of 100 and 60 after scaling give a distance of 48, below which the push grows as
        // they close in.
        const float R = 0.3f * (info.length * a.scale + model_info(life, other.model).length * other.scale);
        if (D < R) accel += normalise_or(apart, {1, 0, 0}) * ((R - D) * (following ? 2.6f : 0.9f));
        // In habitat 0, nearby animals of the same model are nudged in the direction from their
        // own home to the other's, not toward its current position.
        if (life.pack.habitat_index == 0 && other.model == a.model && D > R && D < 95.0f) {
          accel += (other.home - a.home) * 0.015f;
        }
      }
    }
    // Motion is updated before position; the reverse order would weaken the damping.
    a.motion += accel * dt;
    a.position += a.motion * dt;

    if (kind == 1) {
      const float rate = frantic ? 5.1f : reacting ? 4.7f : following ? 2.25f * a.tempo : 1.45f;
      // Only the difference is wrapped, so the limited turn takes the shorter way. Unlike the reef
      // school, z enters with a positive sign.
      const float diff = wrap_angle(std::atan2(a.motion.z, a.motion.x) - a.heading);
      a.heading += std::clamp(diff, -rate * dt, rate * dt);
    } else if (kind == 16) {
      a.heading = a.base_heading + 0.16f * std::sin(f);
    } else {
      a.heading = a.base_heading + (is_floater(kind) ? 0.22f : 0.07f) * std::sin(f);
    }

    float goal = (is_floater(kind) ? 0.13f : 0.036f) * std::sin(0.83f * f);
    if (following) {
      // Tilts the follower with its climb or dive; the cosine flips the tilt when it faces the
      // other way.
      goal += std::clamp(std::cos(a.heading) * a.motion.y / 115.0f, -0.3f, 0.3f);
      a.drift += (goal - a.drift) * std::min(4.0f * dt, 1.0f);
    } else if (!a.follow) {
      a.drift = goal;
    } else {
      a.drift += (goal - a.drift) * std::min(4.0f * dt, 1.0f);
    }
    // The flag outlives the timer until the eased drift has caught up with its goal; clearing it
    // sooner would make the drift jump, as it is then set directly.
    if (r <= 0 && std::fabs(a.drift - goal) < 0.003f) a.follow = false;
    // Reaches its maximum at a speed of 22, and keeps a small gait of 0.09 at rest.
    a.sway = std::clamp(length(a.motion) / 22.0f, 0.09f, 1.0f);
  }
}

}  // namespace tidemere
