/*
 * Spells a minute of the day as bubbles strung along digit strokes, and works out hand angles and
 * when a new string is due. build_time_bubbles splits the time into symbols, parses each digit's
 * strokes and spaces bubbles along them. One random stream runs through the whole build, so
 * changing the order of symbols, strokes or draws changes the later bubbles. bubbles_need_rebuild
 * records the minute as built when it returns true, so the caller must then build.
 */
#include "life/time_bubbles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tidemere {

namespace {

constexpr std::array<std::string_view, 10> strokes{
    "30 70 81 92 96 98 79 59 29 18 09 04 12 21 30",
    "22 40 50 59",
    "02 20 70 81 92 93 74 46 48 09 99",
    "01 20 70 81 92 73 44 54 85 97 98 79 39 18",
    "70 06 06 96 / 70 79",
    "90 10 10 05 14 54 85 96 97 79 59 29 08",
    "80 70 41 22 13 05 08 19 29 69 79 87 96 85 64 44 24 15",
    "00 90 81 72 63 54 45 49",
    "30 70 81 92 73 44 25 14 03 12 21 30 / 44 25 16 07 18 29 69 79 87 96 85 54 44",
    "85 75 45 25 14 03 12 21 30 70 81 92 96 78 58 39",
};

constexpr float bubble_spacing = 0.175f;  // digit units between neighbours along a stroke
constexpr float colon_dots[2] = {0.32f, 0.72f};

struct Point {
  float x = 0;
  float y = 0;
  bool operator==(const Point&) const = default;
};

// The bubbles' own random stream, restarted at 4711 for every build.
struct BubbleRandom {
  uint32_t state = 4711;
  float next() {
    state = state * 1664525u + 1013904223u;
    // 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and stays below 1.
    return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
  }
};

std::vector<std::vector<Point>> parse_strokes(std::string_view text) {
  std::vector<std::vector<Point>> out(1);
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '/') {
      out.emplace_back();
      ++i;
    } else if (c >= '0' && c <= '9' && i + 1 < text.size()) {
      // The pair 75 gives x = 7 x 0.072 = 0.504 and y = 5 / 9 = 0.556.
      out.back().push_back({(c - '0') * 0.072f, (text[i + 1] - '0') / 9.0f});
      i += 2;
    } else {
      ++i;
    }
  }
  return out;
}

void emit(std::vector<BubbleInstance>& out, BubbleRandom& random, float x, float y, float offset) {
  // Four draws per bubble: r1 and r2 are stored, r3 and r4 shift it by at most 0.0135 in x and
  // 0.0125 in y.
  const float r1 = random.next(), r2 = random.next(), r3 = random.next(), r4 = random.next();
  out.push_back({x + offset + (r3 - 0.5f) * 0.027f, y + (r4 - 0.5f) * 0.025f, r1, r2});
}

void emit_stroke(std::vector<BubbleInstance>& out, BubbleRandom& random, const std::vector<Point>& points,
                 float offset) {
  if (points.empty()) return;
  std::vector<float> along(points.size(), 0.0f);
  for (size_t k = 1; k < points.size(); ++k)
    along[k] = along[k - 1] + std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y);
  const float total = along.back();
  // Rounds to whole steps so that bubbles land on both ends. The stroke of digit 1 is about 1.337
  // long; 1.337 / 0.175 rounds to 8 steps of 0.167, giving 9 bubbles.
  const int n = std::max(1, static_cast<int>(std::lround(total / bubble_spacing)));
  const bool closed = points.size() > 1 && points.front() == points.back();
  // On a closed stroke the last bubble would fall on the first, so it is left out.
  const int last = closed ? n - 1 : n;
  for (int i = 0; i <= last; ++i) {
    const float s = static_cast<float>(i) * total / static_cast<float>(n);
    size_t k = 0;
    while (k < points.size() && along[k] <= s) ++k;
    // At the end of the stroke the search runs past the last point; the clamp brings it back to
    // the final segment.
    k = std::clamp<size_t>(k, 1, points.size() - 1);
    Point p = points[k];
    if (points.size() > 1) {
      const Point a = points[k - 1], b = points[k];
      // The floor keeps the division finite when neighbouring points coincide, as 06 06 does in
      // the table.
      const float t = (s - along[k - 1]) / std::max(along[k] - along[k - 1], 0.001f);
      p = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    emit(out, random, p.x, p.y, offset);
  }
}

}  // namespace

std::string_view digit_strokes(int digit) { return strokes[static_cast<size_t>(std::clamp(digit, 0, 9))]; }

std::vector<BubbleInstance> build_time_bubbles(int minute_of_day) {
  const int t = std::clamp(minute_of_day, 0, 1439);
  // Minute 754 is 12:34 and gives 1, 2, -1, 3, 4; -1 stands for the colon. t % 10 suffices because
  // an hour is a multiple of ten minutes.
  const std::array<int, 5> symbols{t / 600, (t / 60) % 10, -1, (t % 60) / 10, t % 10};
  BubbleRandom random;
  std::vector<BubbleInstance> out;
  out.reserve(96);
  for (size_t s = 0; s < symbols.size(); ++s) {
    const float offset = time_symbol_offsets[s];
    if (symbols[s] < 0) {
      for (float y : colon_dots) emit(out, random, 0.0f, y, offset);
      continue;
    }
    for (const std::vector<Point>& stroke : parse_strokes(digit_strokes(symbols[s])))
      emit_stroke(out, random, stroke, offset);
  }
  return out;
}

ClockTime fixed_clock_time(int minute_of_day) {
  const int t = std::clamp(minute_of_day, 0, 1439);
  const float minutes = static_cast<float>(t % 60);
  const int hours = t / 60;
  constexpr float tau = 2.0f * std::numbers::pi_v<float>;
  // Minute 195 (3:15) puts the hour hand at 3.25 twelfths of a turn, 97.5 degrees, and the minute
  // hand at 90 degrees, both returned in radians.
  return {(static_cast<float>(hours % 12) + minutes / 60.0f) * tau / 12.0f, minutes * tau / 60.0f, t};
}

ClockTime live_clock_time(int hour, int minute, int second) {
  const float minutes = static_cast<float>(minute) + static_cast<float>(second) / 60.0f;
  constexpr float tau = 2.0f * std::numbers::pi_v<float>;
  return {(static_cast<float>(hour % 12) + minutes / 60.0f) * tau / 12.0f, minutes * tau / 60.0f,
          hour * 60 + minute};
}

int bubble_epoch(float scene_time) { return static_cast<int>(std::floor(scene_time / 12.0f)); }

bool bubbles_need_rebuild(TimeBubbleSchedule& schedule, float scene_time, int scene, int minute_of_day) {
  const int epoch = bubble_epoch(scene_time);
  if (epoch == schedule.epoch && scene == schedule.scene) return false;
  // Stored before the minute is compared, so a minute that changes within an epoch waits for the
  // next epoch or scene change.
  schedule.epoch = epoch;
  schedule.scene = scene;
  if (minute_of_day == schedule.built_minute) return false;
  schedule.built_minute = minute_of_day;
  return true;
}

}  // namespace tidemere
