/*
 * Reduces each frame to a coarse grid of green values, turns two successive grids into one
 * horizontal and one vertical motion value, and searches the recent values for a wave.
 * update_farewell drives these steps and keeps the previous grid and the ring between calls. The
 * stroke search starts afresh from the ring on each call, so no partial count is carried over.
 * Frames have to arrive in time order, because the ring is read from oldest to newest.
 */
#include "sensing/farewell_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tidemere {

void reset_farewell(FarewellDetector& d) {
  d.has_previous = false;
  d.ring.fill(FarewellSample{});
  d.ring_index = 0;
  d.farewell_time = -10;
  d.farewell_confidence = 0;
}

GridMotion grid_motion(const uint8_t* previous, const uint8_t* current) {
  static constexpr int shifts[3] = {1, 2, 4};
  // Scores per direction: columns +1 +2 +4, columns -1 -2 -4, rows likewise.
  int64_t column_plus[3] = {}, column_minus[3] = {}, row_plus[3] = {}, row_minus[3] = {};
  int64_t total = 0, bound = 0;
  auto at = [](const uint8_t* grid, int row, int column) { return int(grid[row * farewell_grid + column]); };
  // The margin of 4 matches the largest shift: 4 - 4 = 0 and 59 + 4 = 63 are the ends of the grid.
  for (int row = 4; row <= 59; ++row)
    for (int column = 4; column <= 59; ++column) {
      const int c = std::abs(at(current, row, column) - at(previous, row, column));
      const int w = std::clamp(c - 4, 0, 16);
      if (w == 0) continue;
      total += w;
      const int full = 2 * std::min(c, 64);
      bound += w * full;
      auto score = [&](int dr, int dc) {
        const int went = std::min(std::abs(at(current, row + dr, column + dc) - at(previous, row, column)), 64);
        const int came = std::min(std::abs(at(current, row, column) - at(previous, row - dr, column - dc)), 64);
        // A shift that explains the change leaves both differences near 0 and scores close to w *
        // full. No direction can exceed the sum of these, which is why dividing by bound keeps the
        // result in -1..1.
        return int64_t(w) * (full - went - came);
      };
      for (int k = 0; k < 3; ++k) {
        column_plus[k] += score(0, shifts[k]);
        column_minus[k] += score(0, -shifts[k]);
        row_plus[k] += score(shifts[k], 0);
        row_minus[k] += score(-shifts[k], 0);
      }
    }
  GridMotion m;
  // Too little change, or more than about half the possible weight (56 * 56 points * 16 = 50176),
  // counts as no motion.
  if (total < 224 || total > 25600) return m;
  auto best = [](const int64_t* s) { return std::max<int64_t>({0, s[0], s[1], s[2]}); };
  const double scale = std::max<int64_t>(bound, 1);
  m.h = static_cast<float>((best(column_plus) - best(column_minus)) / scale);
  m.v = static_cast<float>((best(row_plus) - best(row_minus)) / scale);
  return m;
}

bool update_farewell(FarewellDetector& d, const uint8_t* bgra, int pitch, int width, int height, double t) {
  std::array<uint8_t, farewell_grid * farewell_grid> grid;
  for (int row = 0; row < farewell_grid; ++row) {
    const int y = std::min(height - 1, static_cast<int>((row + 0.5) * height / farewell_grid));
    for (int column = 0; column < farewell_grid; ++column) {
      const int x = std::min(width - 1, static_cast<int>((column + 0.5) * width / farewell_grid));
      grid[row * farewell_grid + column] = bgra[static_cast<size_t>(y) * pitch + x * 4 + 1];
    }
  }
  GridMotion motion;
  if (d.has_previous) motion = grid_motion(d.previous.data(), grid.data());
  d.previous = grid;
  d.has_previous = true;
  d.ring[d.ring_index] = {motion.h, motion.v, t};
  d.ring_index = (d.ring_index + 1) % static_cast<int>(d.ring.size());

  // Strokes: samples dominated by horizontal motion; runs of one sign;
  // reversals between runs that were long and strong enough.
  double sum_h = 0, sum_v = 0, last_stroke = -10;
  int run_sign = 0, run_length = 0, reversals = 0;
  double run_sum = 0;
  bool found = false;
  for (int k = 0; k < static_cast<int>(d.ring.size()); ++k) {
    const FarewellSample& s = d.ring[(d.ring_index + k) % d.ring.size()];
    if (s.time < -9 || t - s.time > 1.3) continue;
    // A pause of more than 0.26 s breaks the wave. last_stroke stays as it was, so the sums keep
    // being cleared until the next stroke sample.
    if (last_stroke > -10 && s.time - last_stroke > 0.26) {
      sum_h = sum_v = 0;
      run_sign = run_length = reversals = 0;
      run_sum = 0;
    }
    sum_h += std::abs(s.h);
    sum_v += std::abs(s.v);
    if (std::abs(s.h) < 0.15f || std::abs(s.h) < 1.3f * std::abs(s.v)) continue;
    last_stroke = s.time;
    const int sign = s.h > 0 ? 1 : -1;
    if (sign == run_sign) {
      run_length += 1;
      run_sum += std::abs(s.h);
    } else {
      const bool counted = run_length >= 2 && run_sum >= 0.42;
      if (counted) {
        reversals += 1;
      } else if (run_sign != 0) {
        // The run that just ended was too short or weak, so counting restarts from this sample.
        reversals = 0;
        sum_h = std::abs(s.h);
        sum_v = std::abs(s.v);
      }
      run_sign = sign;
      run_length = 1;
      run_sum = std::abs(s.h);
    }
    // The current run must qualify too: three reversals mean four good strokes, while two suffice
    // when horizontal motion clearly dominates.
    if (run_length >= 2 && run_sum >= 0.42 && (reversals > 2 || (reversals > 1 && sum_h > 2.6 * sum_v))) {
      // The sample's own time, not t, so finding the same strokes again on later frames does not
      // make the farewell look newer.
      d.farewell_time = s.time;
      d.farewell_confidence =
          static_cast<float>(std::min(0.96, 0.55 + 0.3 * sum_h / (sum_h + sum_v) + 0.035 * reversals));
      found = true;
    }
  }
  return found;
}

}  // namespace tidemere
