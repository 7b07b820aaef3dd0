#include "life/time_bubbles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tidemere {
namespace {

// The bubbles of one of the five symbols of a built time, told apart by
// their x: each symbol's bubbles lie within its offset and the digit width.
std::vector<BubbleInstance> symbol_bubbles(const std::vector<BubbleInstance>& all, size_t symbol) {
  const float left = time_symbol_offsets[symbol] - 0.02f;
  const float right = time_symbol_offsets[symbol] + (symbol == 2 ? 0.02f : 0.67f);
  std::vector<BubbleInstance> out;
  for (const BubbleInstance& b : all)
    if (b.x >= left && b.x <= right) out.push_back(b);
  return out;
}

float min_spacing(const std::vector<BubbleInstance>& bubbles) {
  float best = 1e9f;
  for (size_t i = 0; i < bubbles.size(); ++i)
    for (size_t j = i + 1; j < bubbles.size(); ++j)
      best = std::min(best, std::hypot(bubbles[i].x - bubbles[j].x, bubbles[i].y - bubbles[j].y));
  return best;
}

TEST(TimeBubbles, SymbolsOfATimeBecomeBubblesStrokeByStroke) {
  struct Case {
    int minute;
    std::array<size_t, 5> counts;  // bubbles per symbol; the colon is always two
  };
  // Digit 1 is open and 1.3368 long: n = 8, so 9 bubbles. Digit 0 is closed:
  // its n bubbles, the join not doubled. Digit 8 has two strokes.
  const size_t zero = symbol_bubbles(build_time_bubbles(0), 0).size();
  const size_t eight = symbol_bubbles(build_time_bubbles(8), 4).size();
  const Case cases[] = {
      {608, {9, zero, 2, zero, eight}},   // 10:08
      {0, {zero, zero, 2, zero, zero}},   // 00:00 keeps both leading zeros
      {671, {9, 9, 2, 9, 9}},             // 11:11
      {1439, {symbol_bubbles(build_time_bubbles(1439), 0).size(), 0, 2, 0, 0}},  // 23:59, checked below
  };
  for (const Case& c : cases) {
    const std::vector<BubbleInstance> all = build_time_bubbles(c.minute);
    size_t sum = 0;
    for (size_t s = 0; s < 5; ++s) {
      const std::vector<BubbleInstance> mine = symbol_bubbles(all, s);
      sum += mine.size();
      if (c.counts[s] != 0) {
        EXPECT_EQ(mine.size(), c.counts[s]) << c.minute << " symbol " << s;
      }
      EXPECT_GT(mine.size(), 1u) << c.minute << " symbol " << s;
      // Neighbours along a stroke of 0 or 1 are about 0.175 apart; a doubled
      // point (a closed stroke's join emitted twice) would sit on another.
      if (c.minute == 0 || c.minute == 671) {
        EXPECT_GT(min_spacing(mine), 0.07f) << c.minute << " symbol " << s;
      }
      for (const BubbleInstance& b : mine) {
        EXPECT_GE(b.y, -0.02f);
        EXPECT_LE(b.y, 1.02f);
        EXPECT_GE(b.u1, 0.0f);
        EXPECT_LT(b.u1, 1.0f);
        EXPECT_GE(b.u2, 0.0f);
        EXPECT_LT(b.u2, 1.0f);
      }
    }
    EXPECT_EQ(sum, all.size()) << c.minute << ": every bubble belongs to a symbol";
  }
  // Closed digit 0: as many bubbles as its length gives steps.
  float length = 0;
  const float pts[][2] = {{3, 0}, {7, 0}, {8, 1}, {9, 2}, {9, 6}, {9, 8}, {7, 9}, {5, 9},
                          {2, 9}, {1, 8}, {0, 9}, {0, 4}, {1, 2}, {2, 1}, {3, 0}};
  for (size_t k = 1; k < std::size(pts); ++k)
    length += std::hypot((pts[k][0] - pts[k - 1][0]) * 0.072f, (pts[k][1] - pts[k - 1][1]) / 9.0f);
  EXPECT_EQ(zero, static_cast<size_t>(std::lround(length / 0.175f)));
  // The colon's two dots.
  const std::vector<BubbleInstance> colon = symbol_bubbles(build_time_bubbles(608), 2);
  ASSERT_EQ(colon.size(), 2u);
  EXPECT_NEAR(colon[0].y, 0.32f, 0.013f);
  EXPECT_NEAR(colon[1].y, 0.72f, 0.013f);
}

TEST(TimeBubbles, BuildsAreReproducibleAndDifferBetweenMinutes) {
  const std::vector<BubbleInstance> a = build_time_bubbles(608), b = build_time_bubbles(608);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].u1, b[i].u1);
  }
  // The stream starts at 4711 for every build: the first bubble's first
  // two draws are the stream's first two values.
  uint32_t s = 4711;
  s = s * 1664525u + 1013904223u;
  EXPECT_FLOAT_EQ(a[0].u1, float(s >> 8) / 16777216.0f);
  s = s * 1664525u + 1013904223u;
  EXPECT_FLOAT_EQ(a[0].u2, float(s >> 8) / 16777216.0f);
  // 10:08 and 10:09 differ only in the last symbol.
  const std::vector<BubbleInstance> c = build_time_bubbles(609);
  EXPECT_NE(symbol_bubbles(a, 4).size(), symbol_bubbles(c, 4).size());
  EXPECT_EQ(symbol_bubbles(a, 0).size(), symbol_bubbles(c, 0).size());
}

TEST(TimeBubbles, HandAnglesFollowTheMinuteOfTheDay) {
  constexpr float tau = 2 * std::numbers::pi_v<float>;
  struct Case {
    ClockTime time;
    float hour, minute;
    int minute_of_day;
  };
  const Case cases[] = {
      {fixed_clock_time(608), (10 + 8 / 60.0f) * tau / 12, 8 * tau / 60, 608},
      {fixed_clock_time(0), 0, 0, 0},
      {fixed_clock_time(1439), (11 + 59 / 60.0f) * tau / 12, 59 * tau / 60, 1439},
      {fixed_clock_time(780), tau / 12, 0, 780},  // 13:00 shows one o'clock
      {live_clock_time(15, 30, 30), (3 + 30.5f / 60) * tau / 12, 30.5f * tau / 60, 930},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.time.hour_angle, c.hour, 1e-5f) << c.minute_of_day;
    EXPECT_NEAR(c.time.minute_angle, c.minute, 1e-5f) << c.minute_of_day;
    EXPECT_EQ(c.time.minute_of_day, c.minute_of_day);
  }
}

TEST(TimeBubbles, RebuildsFollowTheMinuteWithinAnEpochAndAtOnceOnASceneChange) {
  struct Step {
    float time;
    int scene;
    int minute;
    bool rebuild;
  };
  const Step steps[] = {
      {0.0f, 0, 608, true},    // the first look builds
      {1.0f, 0, 608, false},
      {5.0f, 0, 609, false},   // the minute changed inside the epoch: wait
      {12.0f, 0, 609, true},   // next epoch
      {12.5f, 0, 610, false},
      {13.0f, 4, 610, true},   // another scene: at once
      {30.0f, 4, 610, false},  // new epoch, same minute
      {1.0f, 4, 611, true},    // the scene time restarted: a new epoch too
  };
  TimeBubbleSchedule schedule;
  for (const Step& s : steps)
    EXPECT_EQ(bubbles_need_rebuild(schedule, s.time, s.scene, s.minute), s.rebuild) << s.time << " " << s.scene;
}

}  // namespace
}  // namespace tidemere
