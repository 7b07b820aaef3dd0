#include "tools/gesture_net/footage.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/error.h"
#include "sensing/gesture_clip.h"

namespace tidemere::gesture {
namespace {

uint32_t mix(uint32_t x) {
  x ^= x >> 16, x *= 0x7feb352du, x ^= x >> 15, x *= 0x846ca68bu, x ^= x >> 16;
  return x;
}

float unit(uint32_t& s) {
  s = mix(s + 0x9e3779b9u);
  return (s >> 8) * (1.0f / 16777216.0f);
}

}  // namespace

Footage load_footage(const std::filesystem::path& path, int width, int height) {
  if (width < 16 || height < 16 || width > 4096 || height > 4096) throw Error("Bad footage size");
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(path.string().c_str(), "rb"), std::fclose);
  if (!in) throw Error("Cannot read footage " + path.string());
  Footage f;
  f.width = width;
  f.height = height;
  const size_t frame = size_t(width) * height;
  std::vector<uint8_t> buffer(frame);
  while (std::fread(buffer.data(), 1, frame, in.get()) == frame) {
    f.grey.insert(f.grey.end(), buffer.begin(), buffer.end());
    ++f.frames;
  }
  if (f.frames < clip_frames) throw Error("Footage too short: " + path.string());
  return f;
}

Clip footage_window(const std::vector<Footage>& recordings, uint32_t seed) {
  uint32_t s = mix(seed * 2654435761u + 17u);
  int total = 0;
  for (const Footage& f : recordings) total += f.frames;
  int pick = static_cast<int>(unit(s) * float(total));
  size_t which = 0;
  while (which + 1 < recordings.size() && pick >= recordings[which].frames) pick -= recordings[which++].frames;
  const Footage& footage = recordings[which];
  // Every other frame now and then: the same people moving twice as fast.
  const int stride = unit(s) < 0.3f ? 2 : 1;
  const int first = static_cast<int>(unit(s) * float(footage.frames - stride * (clip_frames - 1)));
  // The tracked crop: from a close face filling the picture to a small
  // person further back, about where shoulders would put it.
  ClipState state;
  state.crop_size = 0.39f + 0.61f * unit(s);
  state.crop_x = 0.35f + 0.3f * unit(s);
  state.crop_y = 0.3f + 0.4f * unit(s);
  state.crop_initialised = true;
  // As if the camera had been running: a first frame would reset the crop.
  state.last_frame_time = 1 - 1 / 12.0;
  state.frame_width = footage.width;
  state.frame_height = footage.height;
  // Half the windows lean toward or away from the camera, or sway: the crop
  // grows or shrinks and drifts a little from frame to frame.
  const bool drifts = unit(s) < 0.5f;
  const float zoom = drifts ? 0.06f * (unit(s) - 0.5f) : 0;
  const float drift_x = drifts ? 0.02f * (unit(s) - 0.5f) : 0, drift_y = drifts ? 0.02f * (unit(s) - 0.5f) : 0;
  std::vector<uint8_t> bgra(size_t(footage.width) * footage.height * 4, 255);
  Clip clip;
  for (int f = 0; f < clip_frames; ++f) {
    const uint8_t* grey = footage.grey.data() + size_t(first + f * stride) * footage.width * footage.height;
    for (size_t p = 0; p < size_t(footage.width) * footage.height; ++p)
      bgra[p * 4] = bgra[p * 4 + 1] = bgra[p * 4 + 2] = grey[p];
    // Frames a twelfth of a second apart, as the camera pacing gives; no
    // shoulders, so the crop stays where it was put.
    update_clip(state, bgra.data(), footage.width * 4, footage.width, footage.height, 1 + f / 12.0, ClipAnchor{}, 0);
    state.crop_size = std::clamp(state.crop_size * (1 + zoom), 0.38f, 1.0f);
    state.crop_x += drift_x;
    state.crop_y += drift_y;
  }
  // The ring now holds the window oldest first from its index on.
  clip.frames.assign(clip_frames, std::vector<uint8_t>(clip_plane * 4, 255));
  for (int f = 0; f < clip_frames; ++f) {
    const uint8_t* slot = state.ring.data() + size_t((state.ring_index + f) % clip_frames) * 3 * clip_plane;
    for (size_t p = 0; p < clip_plane; ++p)
      for (int plane = 0; plane < 3; ++plane) clip.frames[f][p * 4 + (2 - plane)] = slot[plane * clip_plane + p];
  }
  return clip;
}

}  // namespace tidemere::gesture
