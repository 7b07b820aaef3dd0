/*
 * Turns viewer actions into targets for the habitat's animals without moving them. Each response
 * goes through the animals, skips those it does not apply to, and writes a target, a timer and a
 * full set of flags, so a later response replaces an earlier one. The flags and the time left also
 * decide whether an attraction or a follow may interrupt. follow_motion is the one response that
 * carries state from call to call, and so needs a clock that keeps moving forward.
 */
#include "life/habitat_responses.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "life/habitat_motion.h"
#include "life/habitat_placement.h"

namespace tidemere {

namespace {

constexpr float half_width = 322.0f;      // target x limit of an attracted or scattered animal
constexpr float half_height = 177.29999f; // target y limit
constexpr float back_z = -224.0f;
constexpr float front_z = 160.0f;
constexpr int silver_rapids = 2;

// Goes from one point toward another by at most reach. A goal 20 away with reach 9 gives a point 9
// along the line; a nearer goal is returned as it is, which also avoids dividing by a zero length.
Vec3 pull_toward(Vec3 from, Vec3 to, float reach) {
  const Vec3 d = to - from;
  const float len = length(d);
  return len > reach ? from + d * (reach / len) : to;
}

// Writes all four flags so that none survives from the previous response. Callers here set at most
// one; a plain attraction sets none.
void set_flags(HabitatAnimal& a, bool away, bool directed, bool gather, bool follow) {
  a.away = away;
  a.directed = directed;
  a.gather = gather;
  a.follow = follow;
}

// Keeps half the body inside the side edge. The floor of 0 matters for bodies longer than 686,
// since std::clamp needs its lower bound not to exceed the upper.
float side_limit(float body) { return std::max(343.0f - 0.5f * body, 0.0f); }

}  // namespace

Vec3 frame_to_habitat(float x, float y, float aspect) { return {(x - 0.5f) * 394.0f * aspect, (y - 0.5f) * 394.0f, 0}; }

void attract_or_scatter(HabitatLife& life, float x, float y, float aspect, bool away, bool strong) {
  const Vec3 p = frame_to_habitat(x, y, aspect);
  for (HabitatAnimal& a : life.animals) {
    const HabitatModelInfo info = model_info(life, a.model);
    const uint32_t kind = info.kind;
    const Vec3 pos = a.position;
    // A weak response reaches animals within 133 units across the frame; depth does not count.
    if (!strong && std::hypot(p.x - pos.x, p.y - pos.y) > 133.0f) continue;
    // An attraction does not break off a directed swim or the early part of a flight. A weak
    // scatter starts at 1.6, so it gives way after 0.45, and a strong one at 2.4 after 1.25.
    // Scattering itself is not held back.
    if (!away && ((a.directed && a.response_timer > 0) || (a.away && a.response_timer > 1.15f))) continue;
    const float body = info.length * a.scale;
    Vec3 target;
    if (kind == 7) {
      // A shell withdraws along its body toward its home.
      target = {a.home.x - std::cos(a.base_heading) * 0.54f * body, a.home.y, a.home.z - std::min(0.47f * body, 30.0f)};
    } else {
      const float reach = kind == 1 ? 60.0f : 9.0f;
      Vec3 d{p.x - pos.x, p.y - pos.y, 62.0f - pos.z};
      if (away) d = d * -1.0f;
      // The point is taken to lie at depth 62. For kind 1, a point 100 away moves the target by
      // 60, but one 20 away moves it by just 20, in flight as in approach.
      target = pull_toward(pos, pos + d, reach);
    }
    // Replaces the target above for swimmers. They dart away from the point's side, or right when
    // level with it, and back no further than back_z. Kinds other than 1 cover 0.4 of the
    // distance, 55.2 instead of 138.
    if (strong && is_swimmer_kind(kind)) {
      const float k = kind == 1 ? 1.0f : 0.4f;
      const float side = p.x > pos.x ? -1.0f : 1.0f;
      target = {pos.x + side * 138.0f * k, pos.y + std::sin(a.phase) * 18.0f * k, std::max(pos.z - 138.0f * k, back_z)};
    }
    target.x = std::clamp(target.x, -half_width, half_width);
    target.y = std::clamp(target.y, -half_height, half_height);
    // The lean is measured from home rather than from the current position, so repeated responses
    // cannot carry the animal off step by step.
    if (life.pack.habitat_index == silver_rapids && (kind == 5 || kind == 6 || kind == 16)) {
      // Anchored animals in the current only lean toward the point.
      target = pull_toward(a.home, target, 16.0f);
    }
    a.target = target;
    set_flags(a, away, false, false, false);
    a.response_timer = strong ? 2.4f : away ? 1.6f : 3.4f;
  }
}

void gather(HabitatLife& life, float x, float y, float aspect) {
  const int n = static_cast<int>(life.animals.size());
  const float cx = std::clamp((x - 0.5f) * 394.0f * aspect, -190.0f, 190.0f);
  const float cy = std::clamp((y - 0.5f) * 394.0f, -54.0f, 50.0f);
  for (int j = 0; j < n; ++j) {
    HabitatAnimal& a = life.animals[j];
    const uint32_t kind = model_info(life, a.model).kind;
    if (!is_swimmer_kind(kind)) continue;
    // The square root spreads the animals evenly over the disc, and 2.4 radians is close to the
    // golden angle, which keeps neighbours from lining up. With 8 animals the first sits at radius
    // 35.5 and the last at about 137.5. Both use the list index, so animals that are skipped leave
    // gaps.
    const float radius = std::sqrt((j + 0.5f) / n) * 142.0f;
    const float angle = 2.4f * j;
    // The spiral is flattened in y and spread over four depths, 160, 148, 136 and 124.
    const Vec3 spiral{std::cos(angle) * radius + cx, std::sin(angle) * radius * 0.7f + cy, 160.0f - 12.0f * (j % 4)};
    // Swimmers of other kinds go 36% of the way to their place.
    a.target = kind == 1 ? spiral : a.position * 0.64f + spiral * 0.36f;
    set_flags(a, false, false, true, false);
    a.response_timer = 4.4f;
  }
}

void swim_sideways(HabitatLife& life, int direction) {
  const float dir = direction < 0 ? -1.0f : 1.0f;
  for (HabitatAnimal& a : life.animals) {
    const HabitatModelInfo info = model_info(life, a.model);
    if (!is_swimmer_kind(info.kind)) continue;
    const float c = info.kind == 1 ? 162.0f : 48.0f;
    const float w = side_limit(info.length * a.scale);
    const Vec3 pos = a.position;
    // Faster animals go further, up to the side limit. One already at the limit has m = 0 below,
    // which also removes its rise, dive and curve.
    const float tx = std::clamp(pos.x + a.tempo * c * dir, -w, w);
    // Mixes tempo, phase and position into one angle, so that animals differ in arc and duration
    // without random numbers.
    const float l = a.tempo * dir + a.phase + 0.012f * pos.x;
    const float m = std::fabs(tx - pos.x);
    a.target = {tx, std::clamp(pos.y + 0.13f * m * std::sin(l), -half_height, half_height),
                std::clamp(pos.z + 0.22f * m * std::cos(l), back_z, front_z)};
    // Lasts between 3.13 and 3.97, and the timer starts at that full length.
    a.response_length = 3.55f + 0.42f * std::sin(3.0f * l);
    a.response_timer = a.response_length;
    a.swim_shape[0] = (std::sin(l) + 1.0f) * 0.14f;
    a.swim_shape[1] = 1.0f + 0.19f * std::cos(2.0f * l);
    a.swim_shape[2] = 0;
    a.swim_shape[3] = 0.12f * m * std::cos(l);
    a.swim_shape[4] = 0.17f * m * std::sin(2.0f * l);
    set_flags(a, false, true, false, false);
  }
}

void swim_away(HabitatLife& life) {
  for (HabitatAnimal& a : life.animals) {
    const uint32_t kind = model_info(life, a.model).kind;
    if (!is_swimmer_kind(kind)) continue;
    const float k = kind == 1 ? 185.0f : 78.0f;
    a.target = a.position;
    // From z = -100 at tempo 1, kind 1 would reach -285 and is held at -224. The outer minimum
    // keeps an animal already behind back_z where it is instead of drawing it forward.
    a.target.z = std::min(a.position.z, std::max(a.position.z - k * a.tempo, back_z));
    // Clears the arc a sideways swim may have left, since both responses set the directed flag.
    a.response_length = 0;
    a.swim_shape[0] = 0;
    a.swim_shape[1] = 1;
    a.swim_shape[2] = a.swim_shape[3] = a.swim_shape[4] = 0;
    set_flags(a, false, true, false, false);
    a.response_timer = 3.6f;
  }
}

void follow_motion(HabitatLife& life, float x, float y, float aspect, double now) {
  constexpr float R = 700.0f;
  const Vec3 raw = frame_to_habitat(x, y, aspect);
  const Vec3 P{std::clamp(raw.x, -329.0f, 329.0f), std::clamp(raw.y, -half_height, half_height), 42.0f};
  struct Candidate {
    int index;
    float dist;
    float score;
  };
  std::array<Candidate, 28> cands{};
  int eligible = 0, count = 0;
  for (int i = 0; i < static_cast<int>(life.animals.size()); ++i) {
    const HabitatAnimal& a = life.animals[i];
    if (!is_swimmer_kind(model_info(life, a.model).kind)) continue;
    if (a.away && a.response_timer > 1.15f) continue;
    // Counted before the pause check, so resting animals still raise the number of followers
    // allowed.
    ++eligible;
    if (a.follow_pause_until > now || count == static_cast<int>(cands.size())) continue;
    const Vec3 pos = a.position;
    // Distance is in units of R, with depth weighted by a third.
    const float dist = length({(P.x - pos.x) / R, (P.y - pos.y) / R, 0.33f * (P.z - pos.z) / R});
    // A recent follower gets a bonus of 0.14 so the group does not flicker: at distance 0.30 it
    // scores 0.16 and beats a newcomer at 0.20. The plain distance is kept for the range checks.
    cands[count++] = {i, dist, now - a.last_follow_time <= 0.72 ? dist - 0.14f : dist};
  }
  std::stable_sort(cands.begin(), cands.begin() + count,
                   [](const Candidate& l, const Candidate& r) { return l.score < r.score; });
  // Integer division: 3 eligible swimmers allow 1 follower, 9 allow 3.
  const int keep = std::min((eligible + 1) / 5 + 1, count);
  for (int j = 0; j < keep; ++j) {
    const Candidate& c = cands[j];
    HabitatAnimal& a = life.animals[c.index];
    // A fixed angle per animal, from which q between 0 and 1 varies its range, delay and patience.
    const float o = 2.39996f * c.index + a.tempo;
    const float q = 0.5f * std::cos(o) + 0.5f;
    // The best-scored one responds up to 0.68, or 476 units; the others up to between 168 and 252.
    if (c.dist > (j == 0 ? 0.68f : 0.24f + 0.12f * q)) continue;
    const double dt = now - a.last_follow_time;
    // A short gap and a jump of at most 280 units continue the same follow, with the point
    // smoothed by elapsed time so that the call rate hardly matters. Anything else starts afresh
    // and picks the side of the point the animal is on.
    if (dt > 0 && dt <= 0.72 && length(P - a.follow_point) <= 0.4f * R) {
      const float f = static_cast<float>(std::exp(-(1.2 * q + 2.1) * dt));
      a.follow_point = a.follow_point * f + P * (1.0f - f);
    } else {
      a.follow_point = P;
      a.follow_start_time = now;
      a.side = P.x > a.position.x ? -1.0f : 1.0f;
    }
    // Stored before the early exits below, so an animal still waiting to react counts as following
    // at the next call.
    a.last_follow_time = now;
    const double e = now - a.follow_start_time;
    // A reaction delay that grows with distance: with q = 1 and distance 0.25 it is 0.22.
    if (e < (1.0f - q) * 0.21f + 0.52f * c.dist + 0.09f) continue;
    // After 3.7 to 5.9 close to the point the animal loses interest and rests for at least 1.8.
    // That exceeds the 0.72 gap, so its next follow starts afresh.
    if (c.dist < 0.17f && e > 2.2f * q + 3.7f) {
      a.follow_pause_until = now + 1.8 + 0.7 * q;
      continue;
    }
    const HabitatModelInfo info = model_info(life, a.model);
    const float body = info.length * a.scale;
    const float f = 0.58f * body;
    const float g = std::sin(static_cast<float>(e) * 1.45f * a.tempo + o);
    Vec3 target{a.follow_point.x + f * a.side * (0.83f + 0.09f * g), a.follow_point.y + 0.32f * f * std::sin(o),
                a.follow_point.z + f * (0.48f * std::cos(o) + 0.07f * g)};
    // Kinds other than 1 are led in steps of up to 28 units from where they are.
    if (info.kind != 1) target = pull_toward(a.position, target, 28.0f);
    const float w = side_limit(body);
    a.target = {std::clamp(target.x, -w, w), std::clamp(target.y, -half_height, half_height),
                std::clamp(target.z, back_z, front_z)};
    // At least 0.78, which outlasts the 0.72 gap allowed between points of one follow.
    a.response_timer = 0.78f + 0.27f * q;
    set_flags(a, false, false, false, true);
  }
}

}  // namespace tidemere
