/*
 * Maintains the rolling clip for the gesture network and decides when a run is worthwhile. Each
 * frame goes through update_clip, which moves the crop, resamples it into the ring, measures the
 * change against the previous slot, feeds the farewell detector and then applies the run gate.
 * Frames are stored even while the gate is closed, so a full clip is ready when motion begins. The
 * gesture decision lives in the same state, and a gap, a cut or stillness here clears parts of it.
 * clip_tensor expects a full ring, which update_clip guarantees when it returns true.
 */
#include "sensing/gesture_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tidemere {
namespace {

// The pixels stay in the ring; a count of 0 keeps them from being compared. The farewell detector
// is reset later in update_clip, on that same count.
void reset_clip(ClipState& c) {
  c.ring_index = 0;
  c.ring_count = 0;
  c.crop_size = 1;
  c.crop_x = c.crop_y = 0.5f;
  c.crop_initialised = false;
  c.last_motion_time = -10;
  c.last_run_time = -10;
  reset_gesture_decision(c.decision);
}

struct Tap {
  int first = 0, second = 0, weight = 0;
};

// Source taps of `target` samples over `size` pixels starting at `start`.
void taps(int start, int size, int limit, Tap* out) {
  for (int i = 0; i < clip_size; ++i) {
    // Maps pixel centres and clamps to the frame, not the crop. With size 448 and start 0, i = 0
    // gives x = 0.5: pixels 0 and 1 with weight 128 of 256.
    const double x = std::clamp((i + 0.5) * size / clip_size + start - 0.5, 0.0, double(limit - 1));
    out[i].first = static_cast<int>(x);
    out[i].second = std::min(out[i].first + 1, limit - 1);
    out[i].weight = static_cast<int>((x - out[i].first) * 256.0);
  }
}

}  // namespace

bool update_clip(ClipState& c, const uint8_t* bgra, int pitch, int width, int height, double t,
                 const ClipAnchor& anchor, float shoulder_distance) {
  // The first frame also lands here, as the stored size starts at 0 x 0.
  if (t <= c.last_frame_time || t - c.last_frame_time > 0.35 || width != c.frame_width || height != c.frame_height)
    reset_clip(c);
  c.last_frame_time = t;
  c.frame_width = width;
  c.frame_height = height;

  if (anchor.score >= 0.36f && shoulder_distance > 0.065f) {
    const float target = std::clamp(2.8f * shoulder_distance, 0.38f, 1.0f);
    // The first reliable anchor places the crop at once; later ones move it 6.5 % of the remaining
    // way per frame, which damps pose jitter.
    const float rate = c.crop_initialised ? 0.065f : 1.0f;
    c.crop_initialised = true;
    c.crop_size += (target - c.crop_size) * rate;
    c.crop_x += (anchor.x - c.crop_x) * rate;
    c.crop_y += ((anchor.y - 0.1f * target) - c.crop_y) * rate;
  }
  const int cw = std::clamp(static_cast<int>(std::lround(width * c.crop_size)), 1, width);
  const int ch = std::clamp(static_cast<int>(std::lround(height * c.crop_size)), 1, height);
  // The centre may lie near an edge, so the corner is clamped to keep the whole crop inside the
  // frame.
  const int left = std::clamp(static_cast<int>(width * c.crop_x) - cw / 2, 0, width - cw);
  const int top = std::clamp(static_cast<int>(height * c.crop_y) - ch / 2, 0, height - ch);

  Tap columns[clip_size], rows[clip_size];
  taps(left, cw, width, columns);
  taps(top, ch, height, rows);
  uint8_t* slot = c.ring.data() + size_t(c.ring_index) * 3 * clip_plane;
  for (int i = 0; i < clip_size; ++i) {
    const uint8_t* upper = bgra + size_t(rows[i].first) * pitch;
    const uint8_t* lower = bgra + size_t(rows[i].second) * pitch;
    const int fy = rows[i].weight;
    for (int j = 0; j < clip_size; ++j) {
      const int fx = columns[j].weight;
      const int a = columns[j].first * 4, b = columns[j].second * 4;
      for (int plane = 0; plane < 3; ++plane) {
        const int byte = 2 - plane;
        // The weights add up to 256 * 256 = 65536, hence the shift by 16; adding 32768 rounds to
        // nearest. The largest sum, about 255 * 65536, fits an int.
        const int v = (((upper[a + byte] * (256 - fx) + upper[b + byte] * fx) * (256 - fy) +
                         (lower[a + byte] * (256 - fx) + lower[b + byte] * fx) * fy) + 32768) >> 16;
        slot[plane * clip_plane + size_t(i) * clip_size + j] = static_cast<uint8_t>(v);
      }
    }
  }

  // Motion in the crop against the previous frame, on a sparse grid.
  const bool had_frames = c.ring_count > 0;
  int changed = 0;
  if (had_frames) {
    const uint8_t* prev = c.ring.data() + size_t((c.ring_index + clip_frames - 1) % clip_frames) * 3 * clip_plane;
    int quadrant[4] = {};
    for (int i = 4; i < clip_size; i += 8)
      for (int j = 4; j < clip_size; j += 8) {
        const size_t p = size_t(i) * clip_size + j;
        int sum = 0;
        for (int plane = 0; plane < 3; ++plane) {
          const int d = std::abs(int(slot[plane * clip_plane + p]) - int(prev[plane * clip_plane + p]));
          sum += d;
          if (plane == 1 && d >= 11) changed += 1;
        }
        if (sum > 96) quadrant[(i >= 112 ? 2 : 0) + (j >= 112 ? 1 : 0)] += 1;
      }
    // Each quadrant has 14 * 14 = 196 grid points, so this fires when nearly half of one changes
    // strongly.
    if (*std::max_element(quadrant, quadrant + 4) > 92) {
      // A cut, or the crop jumped: the clip no longer shows one motion.
      c.ring_count = 0;
      c.last_motion_time = -10;
      c.decision.quiet_since = -10;
      c.decision.candidate = 0;
      c.decision.last_emitted = 0;
    }
  }
  // Has to come before update_farewell, so that it does not compare this frame with a grid from
  // before the break.
  if (c.ring_count == 0) reset_farewell(c.farewell);
  update_farewell(c.farewell, bgra, pitch, width, height, t);
  if (c.ring_count > 0 && (changed > 4 || t - c.farewell.farewell_time < 0.27)) c.last_motion_time = t;
  // After a cut the count goes from 0 to 1 here: the current frame opens the new clip.
  c.ring_count = std::min(c.ring_count + 1, clip_frames);
  c.ring_index = (c.ring_index + 1) % clip_frames;

  if (t - c.last_motion_time > 0.8) {
    c.decision.candidate = 0;
    c.decision.candidate_score = 0;
    c.decision.last_emitted = 0;
    return false;
  }
  // At 12 frames a second the 0.22 s spacing allows a run on every third frame.
  if (c.ring_count == clip_frames && t - c.last_run_time >= 0.22) {
    c.last_run_time = t;
    return true;
  }
  return false;
}

void clip_tensor(const ClipState& c, bool reversed, float* tensor) {
  static constexpr float mean[3] = {123.675f, 116.28f, 103.53f};
  static constexpr float deviation[3] = {58.395f, 57.12f, 57.375f};
  for (int plane = 0; plane < 3; ++plane)
    for (int f = 0; f < clip_frames; ++f) {
      // ring_index has already moved on to the oldest slot. With ring_index 3 the forward order is
      // 3, 4 ... 2 and the reversed order 2, 1 ... 3.
      const int slot = reversed ? (c.ring_index + 7 - f) % clip_frames : (c.ring_index + f) % clip_frames;
      const uint8_t* src = c.ring.data() + (size_t(slot) * 3 + plane) * clip_plane;
      float* dst = tensor + (size_t(plane) * clip_frames + f) * clip_plane;
      for (size_t k = 0; k < clip_plane; ++k) dst[k] = (src[k] - mean[plane]) / deviation[plane];
    }
}

}  // namespace tidemere
