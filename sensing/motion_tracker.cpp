/*
 * Samples each frame into a small luminance grid, compares it with the previous grid and groups
 * the changed cells into blobs. One blob is followed over time by predicted position, and an event
 * is returned once it has been seen often enough, moves fast enough and has travelled. All state
 * between frames lives in the MotionTracker, so frames of one camera must arrive in time order.
 * The grid is refreshed before any later decision, so each accepted frame is the baseline for the
 * next.
 */
#include "sensing/motion_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tidemere {
namespace {

constexpr int cells = motion_grid_columns * motion_grid_rows;
constexpr int block_columns = 32;  // 3 x 3 cells each
constexpr int block_rows = 24;
constexpr int blocks = block_columns * block_rows;
constexpr int region_side = 4;  // 4 x 4 regions for the whole-picture test
constexpr double track_timeout = 0.68;
constexpr int cell_threshold = 13;
constexpr int whole_picture_regions = 13;
constexpr int region_cells = 21;
// Changed cells add 14 to 64 each, so four faint cells (56) light a block, as does one strong
// cell.
constexpr float block_threshold = 45;
// With cells capped at 64, two give at most 128, so a blob needs at least three changed cells.
constexpr float blob_threshold = 139;

struct Blob {
  float x = 0, y = 0, energy = 0;
};

// 8-connected groups of blocks above the threshold, with their
// energy-weighted centres.
std::vector<Blob> find_blobs(const std::array<float, blocks>& energy) {
  std::vector<Blob> found;
  std::array<bool, blocks> seen{};
  std::vector<int> stack;
  for (int start = 0; start < blocks; ++start) {
    if (seen[start] || energy[start] <= block_threshold) continue;
    double sum = 0, sum_c = 0, sum_r = 0;
    stack.assign(1, start);
    seen[start] = true;
    while (!stack.empty()) {
      const int b = stack.back();
      stack.pop_back();
      const int c = b % block_columns, r = b / block_columns;
      sum += energy[b];
      sum_c += energy[b] * c;
      sum_r += energy[b] * r;
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          const int nc = c + dc, nr = r + dr;
          if (nc < 0 || nr < 0 || nc >= block_columns || nr >= block_rows) continue;
          const int n = nr * block_columns + nc;
          if (!seen[n] && energy[n] > block_threshold) {
            // Marked when pushed, not when popped, so a block reached from several neighbours is
            // counted once.
            seen[n] = true;
            stack.push_back(n);
          }
        }
      }
    }
    if (sum > blob_threshold) {
      // The half moves from a block's index to its centre: a blob of column 15 alone lies at 15.5
      // / 32 = 0.484. The sum is above the threshold here, so the division is sound.
      found.push_back({static_cast<float>((sum_c / sum + 0.5) / block_columns),
                       static_cast<float>((sum_r / sum + 0.5) / block_rows), static_cast<float>(sum)});
    }
  }
  return found;
}

// Position and velocity may stay stale, because the next track start overwrites them.
void stop_tracking(MotionTracker& m) {
  m.track_count = 0;
  m.has_track_time = false;
}

}  // namespace

InteractionEvent track_motion(MotionTracker& m, const uint8_t* pixels, int32_t pitch, int width, int height, double t) {
  // A rejected frame leaves the tracker untouched. The width is widened to 64 bits so that four
  // times it cannot overflow.
  if (!pixels || width < 1 || height < 1 || std::abs(static_cast<int64_t>(pitch)) < 4 * static_cast<int64_t>(width)) {
    return neutral_event;
  }
  // Without a usable previous grid the differences mean nothing. Such a frame still fills the grid
  // below, then returns without an event.
  const bool reset = !m.has_frame || t <= m.last_frame_time || t - m.last_frame_time > track_timeout ||
                     width != m.width || height != m.height;
  m.has_frame = true;
  m.last_frame_time = t;
  m.width = width;
  m.height = height;

  // Luminance at the cell centres; differences against the previous grid.
  std::array<int16_t, cells> difference{};
  std::array<int, 511> histogram{};
  for (int r = 0; r < motion_grid_rows; ++r) {
    const int py = static_cast<int>((r + 0.5) * height / motion_grid_rows);
    const uint8_t* row = pixels + static_cast<int64_t>(py) * pitch;
    for (int c = 0; c < motion_grid_columns; ++c) {
      const int px = static_cast<int>((c + 0.5) * width / motion_grid_columns);
      const uint8_t* p = row + 4 * px;  // B, G, R, A
      const int luminance = (p[2] + 2 * p[1] + p[0]) / 4;
      const int i = r * motion_grid_columns + c;
      difference[i] = static_cast<int16_t>(luminance - m.grid[i]);
      // Luminance is 0 to 255, so differences run from -255 to 255 and the offset maps them onto
      // the 511 bins.
      ++histogram[difference[i] + 255];
      m.grid[i] = static_cast<uint8_t>(luminance);
    }
  }
  if (reset) {
    stop_tracking(m);
    return neutral_event;
  }

  // The median difference is the picture's own change (exposure, light);
  // motion is what departs from it.
  int median = 255;
  // Stops at the 3456th smallest of the 6912 differences, the lower median. If a lamp brightens
  // every cell by 20, the median is 20 and no cell counts as moving.
  for (int v = 0, cumulative = 0; v < 511; ++v) {
    cumulative += histogram[v];
    if (cumulative > cells / 2 - 1) {
      median = v - 255;
      break;
    }
  }
  std::array<float, blocks> energy{};
  std::array<int, region_side * region_side> region_count{};
  for (int r = 0; r < motion_grid_rows; ++r) {
    for (int c = 0; c < motion_grid_columns; ++c) {
      const int e = std::abs(difference[r * motion_grid_columns + c] - median);
      if (e <= cell_threshold) continue;
      // The cap keeps a few high-contrast cells from outweighing a larger moving area.
      energy[(r / 3) * block_columns + c / 3] += static_cast<float>(std::min(e, 64));
      ++region_count[(r * region_side / motion_grid_rows) * region_side + c * region_side / motion_grid_columns];
    }
  }
  const auto busy_regions =
      std::count_if(region_count.begin(), region_count.end(), [](int n) { return n >= region_cells; });
  // Each region has 432 cells and is busy from 21 changed ones, about 5 percent. Change in 13 of
  // the 16 regions is taken as the whole picture's.
  if (busy_regions >= whole_picture_regions) {
    stop_tracking(m);
    return neutral_event;
  }

  const bool tracking = m.track_count >= 1 && m.has_track_time && t - m.last_track_time <= track_timeout;
  // Greater than zero while tracking, since frames whose time does not advance have already
  // returned; the velocity step divides by it.
  const double dt = tracking ? t - m.last_track_time : 0;
  const Blob* best = nullptr;
  double best_score = 0;
  const std::vector<Blob> found = find_blobs(energy);
  for (const Blob& blob : found) {
    double score = blob.energy;
    if (tracking) {
      const double px = m.x + m.vx * dt, py = m.y + m.vy * dt;
      const double distance = std::hypot(blob.x - px, blob.y - py);
      // The allowed distance from the prediction grows with the time since the last sighting:
      // 0.205 after 0.1 s, 0.545 after 0.5 s.
      if (distance > 0.85 * dt + 0.12) continue;
      // Nearness counts for more than size: energy 400 at distance 0.05 scores about 294, energy
      // 1600 at 0.14 about 253.
      score = std::sqrt(blob.energy) / (distance + 0.018);
    }
    if (!best || score > best_score) {
      best = &blob;
      best_score = score;
    }
  }
  // The track is kept, so a blob that pauses briefly can be picked up again until track_timeout
  // passes.
  if (!best) return neutral_event;

  if (!tracking) {
    m.x = m.start_x = best->x;
    m.y = m.start_y = best->y;
    m.vx = m.vy = 0;
    m.moved = false;
    m.track_count = 1;
    m.last_track_time = t;
    m.has_track_time = true;
    m.last_activity_time = t;
    return neutral_event;
  }
  // Smoothing depends on elapsed time, not frame count: a 0.1 s step takes over about 55 percent
  // of the new velocity.
  const float follow = static_cast<float>(1.0 - std::exp(-8.0 * dt));
  m.vx += (static_cast<float>((best->x - m.x) / dt) - m.vx) * follow;
  m.vy += (static_cast<float>((best->y - m.y) / dt) - m.vy) * follow;
  m.x = best->x;
  m.y = best->y;
  m.track_count = std::min(m.track_count + 1, 3);
  m.last_track_time = t;
  // Needs a third sighting and enough speed. The distance from the start is tested only until
  // `moved` is set, so a target returning to its starting point keeps reporting.
  if (m.track_count == 3 && std::hypot(m.vx, m.vy) >= 0.055f &&
      (m.moved || std::hypot(m.x - m.start_x, m.y - m.start_y) >= 0.022f)) {
    m.moved = true;
    m.last_activity_time = t;
    InteractionEvent event;
    event.kind = 11;
    // Mirroring flips x, so vx changes sign with it below; the tracker itself stays in camera
    // coordinates.
    event.x = 1.0f - m.x;
    event.y = m.y;
    event.time = t;
    event.confidence = -1.0f;
    event.vx = std::clamp(-m.vx, -2.0f, 2.0f);
    event.vy = std::clamp(m.vy, -2.0f, 2.0f);
    return event;
  }
  return neutral_event;
}

}  // namespace tidemere
