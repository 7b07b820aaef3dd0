/*
 * Answers a viewer's gesture by writing a target, an activity and a timer into the fish concerned;
 * nothing here moves a fish. school_step reads those fields and does the steering. Most targets
 * are clamped and tested with is_free_point, and a blocked one is swapped for a nearer or higher
 * point or the fish is skipped. Offsets, delays and speeds derive from index, tempo and phases, so
 * the school does not move as one body. A later call overwrites what an earlier one set, unless it
 * skips that fish.
 */
#include "life/fish_responses.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "life/random_stream.h"

namespace tidemere {

namespace {

// Tighter than the walls school_step enforces (x within 0.56 here, 0.61 there), so a fish can
// reach its target without being held by the wall clamp.
Vec3 clamp_target(Vec3 p) {
  return {std::clamp(p.x, -0.56f, 0.56f), std::clamp(p.y, 0.1f, 0.53f), std::clamp(p.z, -0.39f, 0.24f)};
}

Vec3 midpoint(Vec3 a, Vec3 b) { return (a + b) * 0.5f; }

// Same test as in school_step. scatter starts the timer at 2.6 or 1.5, so a startled fish counts
// as frantic until 1.0 is left; approach and follow leave it alone meanwhile.
bool frantic(const Fish& f) { return f.activity == Activity::startle && f.timer > 1.0f; }

// The same 0.13 per unit of size as in pick_free_point and the steering of school_step, so all
// three see a module equally large.
float margin_of(const Fish& f) { return 0.13f * f.size; }

}  // namespace

void gather(FishSchool& school, Vec3 p) {
  const int n = static_cast<int>(school.fish.size());
  // The centre is clamped so that the whole disc stays in target range: 0.32 + 0.21 = 0.53 in x,
  // 0.43 + 0.43 * 0.21 = 0.52 in y. The depth of p is ignored.
  const float cx = std::clamp(p.x, -0.32f, 0.32f);
  const float cy = std::clamp(p.y, 0.24f, 0.43f);
  for (int i = 0; i < n; ++i) {
    Fish& f = school.fish[i];
    // The square root spreads the fish evenly over the disc's area, and steps of 2.4 radians,
    // close to the golden angle, keep them from lining up in spokes.
    const float r = 0.21f * std::sqrt((i + 0.5f) / n);
    const float angle = 2.4f * i;
    f.target = clamp_target({cx + r * std::cos(angle), cy + 0.43f * r * std::sin(angle), 0.24f - 0.016f * (i % 4)});
    f.activity = Activity::gathering;
    f.timer = 4.4f;
  }
}

void approach(FishSchool& school, const ReefLayout& layout, Vec3 p) {
  p = {std::clamp(p.x, -0.56f, 0.56f), std::clamp(p.y, 0.1f, 0.53f), 0.24f};
  const int n = static_cast<int>(school.fish.size());
  std::array<int, max_fish> order{};
  for (int i = 0; i < n; ++i) order[i] = i;
  // The stable sort keeps fish at equal distance in index order. The array has max_fish slots, so
  // the school must not exceed that, which resize ensures.
  std::stable_sort(order.begin(), order.begin() + n, [&](int a, int b) {
    return length(position(school.fish[a]) - p) < length(position(school.fish[b]) - p);
  });
  for (int k = 0; k < std::min(n, 4); ++k) {
    Fish& f = school.fish[order[k]];
    // A skipped fish still uses up its rank: no fifth fish takes its place.
    if (f.activity == Activity::guided || frantic(f)) continue;
    const Vec3 aim = clamp_target(p + Vec3{0.063f * std::cos(2.4f * k), 0.042f * std::sin(2.4f * k), -0.027f * k});
    if (!is_free_point(layout, aim, margin_of(f))) continue;
    f.target = aim;
    f.activity = Activity::approach;
    f.timer = 5.0f + 0.3f * k;
  }
}

void scatter(FishSchool& school, const ReefLayout& layout, Vec3 p, bool global) {
  for (int i = 0; i < static_cast<int>(school.fish.size()); ++i) {
    Fish& f = school.fish[i];
    const Vec3 pos = position(f);
    const Vec3 d = pos - p;
    Vec3 aim;
    if (global) {
      // Sideways away from p, and to the back: the depth lands between -0.39 and -0.28.
      aim = {f.x + (d.x < 0 ? -0.36f : 0.36f), f.y + 0.07f * std::sin(f.swim_phase),
             0.055f * (std::sin(f.fin_phase) + 1.0f) - 0.39f};
    } else {
      // Depth is left out of the reach test. The small offsets in the next line bias the flight up
      // and back, and give a fish exactly at p a direction.
      if (std::hypot(d.x, d.y) > 0.44f) continue;
      aim = pos + normalise_or({d.x + 0.015f, d.y + 0.025f, d.z - 0.04f}, {1, 0, 0}) * 0.26f;
    }
    aim = clamp_target(aim);
    const float margin = margin_of(f);
    const Vec3 mid = clamp_target(midpoint(pos, aim));
    if (is_free_point(layout, aim, margin)) {
      f.target = aim;
    } else if (is_free_point(layout, mid, margin)) {
      f.target = mid;
    } else if (global) {
      // Accepted without a free-point test; the avoidance in school_step has to steer around
      // whatever is in the way.
      f.target = {mid.x, mid.y, std::min(f.z, mid.z)};
    } else {
      f.target = pick_free_point(school, layout, i, f.size, f.rng, false);
    }
    f.activity = Activity::startle;
    f.timer = global ? 2.6f : 1.5f;
  }
}

void swim_side(FishSchool& school, const ReefLayout& layout, int direction) {
  const float s = direction < 0 ? -1.0f : 1.0f;
  for (Fish& f : school.fish) {
    // Done before the skips below, so an arc already running loses its timer even when the fish
    // gets no new swim.
    if (f.activity == Activity::guided && f.guide_duration > 0) f.timer = 0;
    const float tx = std::clamp(f.x + 0.54f * s * f.tempo, -0.56f, 0.56f);
    // Too little room on that side: at x = 0.54 going right, tx is 0.56 and only 0.02 is left.
    if (s * (tx - f.x) < 0.035f) continue;
    const float a = s * f.tempo + f.fin_phase;
    float g = std::fabs(tx - f.x);
    const float margin = margin_of(f);
    const Vec3 first{tx, std::clamp(f.y + 0.13f * g * std::sin(a), 0.1f, 0.53f),
                     std::clamp(f.z + 0.22f * g * std::cos(a), -0.39f, 0.24f)};
    const Vec3 raised{first.x, std::min(first.y + 0.085f, 0.53f), first.z};
    const Vec3 half = midpoint(raised, position(f));
    Vec3 chosen;
    if (is_free_point(layout, first, margin)) chosen = first;
    else if (is_free_point(layout, raised, margin)) chosen = raised;
    else if (is_free_point(layout, half, margin)) chosen = half;
    else continue;
    // Measured again because the halfway point covers a shorter distance, and the arc must shrink
    // with it.
    g = std::fabs(chosen.x - f.x);
    f.guide_delay = 0.14f * (std::sin(a) + 1.0f);
    f.guide_speed = 1.0f + 0.19f * std::cos(2.0f * a);
    // Lies between 3.13 and 3.97 while the delay is at most 0.28, so school_step can divide by
    // their difference.
    f.guide_duration = 3.55f + 0.42f * std::sin(3.0f * a);
    f.guide_arc = {0.0f, 0.12f * g * std::cos(a), 0.17f * g * std::sin(2.0f * a)};
    f.target = chosen;
    f.timer = f.guide_duration;
    f.activity = Activity::guided;
  }
}

void swim_away(FishSchool& school, const ReefLayout& layout) {
  for (Fish& f : school.fish) {
    const float margin = margin_of(f);
    const float back = std::min(f.z, 0.045f * (std::sin(f.fin_phase) + 1.0f) - 0.39f);
    Vec3 aim = clamp_target({f.x, f.y, back});
    // Second try is the same depth near the top; the third goes halfway to that raised point.
    if (!is_free_point(layout, aim, margin)) aim = clamp_target({f.x, 0.53f, back});
    if (!is_free_point(layout, aim, margin)) aim = clamp_target(midpoint(position(f), aim));
    if (!is_free_point(layout, aim, margin)) continue;
    // Zero tells school_step that this guided swim has no arc, so it steers straight at the
    // target.
    f.guide_duration = 0;
    f.guide_delay = 0;
    f.guide_speed = 1;
    f.guide_arc = {};
    f.target = aim;
    f.activity = Activity::guided;
    f.timer = 3.6f;
  }
}

void follow(FishSchool& school, const ReefLayout& layout, Vec3 p, double t) {
  constexpr float a = 1.12f;
  p.x = std::clamp(p.x, -0.56f, 0.56f);
  p.y = std::clamp(p.y, 0.1f, 0.53f);
  struct Candidate {
    int index;
    float m;
    float key;
  };
  std::array<Candidate, max_fish> cands{};
  int n = 0, count = 0;
  for (int i = 0; i < static_cast<int>(school.fish.size()) && i < max_fish; ++i) {
    const Fish& f = school.fish[i];
    if (frantic(f)) continue;
    ++n;
    if (f.follow_rest_until > t) continue;
    const float m = length({(p.x - f.x) / a, (p.y - f.y) / a, 0.33f * (p.z - f.z) / a});
    // A fish that followed within the last 0.72 seconds ranks as 0.14 nearer, which stops the
    // choice from flickering between fish at similar distances.
    const float key = t - f.follow_seen <= 0.72 ? m - 0.14f : m;
    cands[count++] = {i, m, key};
  }
  std::stable_sort(cands.begin(), cands.begin() + count,
                   [](const Candidate& x, const Candidate& y) { return x.key < y.key; });
  // Resting fish count in n but cannot be chosen: 12 calm fish allow 13 / 5 + 1 = 3 followers.
  const int k = std::min((n + 1) / 5 + 1, count);
  for (int r = 0; r < k; ++r) {
    const Candidate& c = cands[r];
    Fish& f = school.fish[c.index];
    const float phase = 2.39996f * c.index + f.tempo;
    const float q = 0.5f + 0.5f * std::cos(phase);
    if (c.m > (r == 0 ? 0.68f : 0.24f + 0.12f * q)) continue;
    const double e = t - f.follow_seen;
    // While the point moves on without a jump, the anchor trails it exponentially; after a gap or
    // a leap the follow starts afresh at p, on the side where the fish already is.
    if (e > 0 && e <= 0.72 && length(p - f.follow_anchor) <= 0.4f * a) {
      const float frac = 1.0f - static_cast<float>(std::exp(-(1.2 * q + 2.1) * e));
      f.follow_anchor += (p - f.follow_anchor) * frac;
    } else {
      f.follow_anchor = p;
      f.follow_since = t;
      f.follow_side = p.x <= f.x ? 1.0f : -1.0f;
    }
    f.follow_seen = t;
    const double g = t - f.follow_since;
    // Reaction time, longer for distant fish: with q = 0 and m = 0.2 it is 0.21 + 0.104 + 0.09 =
    // 0.404 seconds.
    if (g < (1.0f - q) * 0.21f + 0.52f * c.m + 0.09f) continue;
    if (c.m < 0.17f && g > 2.2f * q + 3.7f) {
      // The rest outlasts the 0.72 second memory, so the fish later begins a new follow.
      f.follow_rest_until = t + 1.8 + 0.7 * q;
      continue;
    }
    const float F = 0.12f * f.size;
    const float w = std::sin(1.45f * static_cast<float>(g) * f.tempo + phase);
    Vec3 aim = clamp_target({f.follow_anchor.x + F * f.follow_side * (0.83f + 0.09f * w),
                             f.follow_anchor.y + 0.32f * F * std::sin(phase),
                             f.follow_anchor.z + F * (0.48f * std::cos(phase) + 0.07f * w)});
    const float margin = margin_of(f);
    if (!is_free_point(layout, aim, margin)) {
      aim.y = std::min(aim.y + 0.08f, 0.53f);
      if (!is_free_point(layout, aim, margin)) continue;
    }
    f.activity = Activity::feeding;
    f.target = aim;
    f.timer = 0.78f + 0.27f * q;
  }
}

Vec3 screen_to_tank(float x, float y, float aspect, bool motion_plane) {
  const Vec3 eye{0.0f, 0.415f, 1.85f};
  const Vec3 forward{0.0f, -0.0638693f, -0.9979583f};
  const Vec3 right{1.0f, 0.0f, 0.0f};
  const Vec3 up{0.0f, 0.9979583f, -0.0638693f};
  const float sx = (2.0f * x - 1.0f) * 0.196f * aspect;
  const float sy = (1.0f - 2.0f * y) * 0.196f;
  const Vec3 dir = forward + right * sx + up * sy;
  // Scales the ray so that z changes by exactly -1.61 or -1.75 from the eye's 1.85. The screen
  // centre lands at y = 0.312 on the nearer plane. dir.z stays negative for y between 0 and 1.
  return eye + dir * ((motion_plane ? -1.75f : -1.61f) / dir.z);
}

}  // namespace tidemere
