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

namespace {

struct CropPath {
  int first = 0, stride = 1, count = clip_frames;
  float size = 1, x = 0.5f, y = 0.5f;  // the crop on the first frame
  float zoom = 0, drift_x = 0, drift_y = 0;  // its change per frame
};

// The frames through the camera's own crop and resampling, frames a twelfth
// of a second apart as the camera pacing gives. No shoulders are handed in,
// so the crop stays where it is put.
std::vector<std::vector<uint8_t>> crop_frames(const Footage& footage, const CropPath& path) {
  ClipState state;
  state.crop_size = path.size;
  state.crop_x = path.x;
  state.crop_y = path.y;
  state.crop_initialised = true;
  // As if the camera had been running: a first frame would reset the crop.
  state.last_frame_time = 1 - 1 / 12.0;
  state.frame_width = footage.width;
  state.frame_height = footage.height;
  const size_t pixels = size_t(footage.width) * footage.height;
  std::vector<uint8_t> bgra(pixels * 4, 255);
  std::vector<std::vector<uint8_t>> frames(path.count, std::vector<uint8_t>(clip_plane * 4, 255));
  for (int f = 0; f < path.count; ++f) {
    const uint8_t* grey = footage.grey.data() + size_t(path.first + f * path.stride) * pixels;
    for (size_t p = 0; p < pixels; ++p) bgra[p * 4] = bgra[p * 4 + 1] = bgra[p * 4 + 2] = grey[p];
    const uint8_t* slot = state.ring.data() + size_t(state.ring_index) * 3 * clip_plane;
    update_clip(state, bgra.data(), footage.width * 4, footage.width, footage.height, 1 + f / 12.0, ClipAnchor{}, 0);
    for (size_t p = 0; p < clip_plane; ++p)
      for (int plane = 0; plane < 3; ++plane) frames[f][p * 4 + (2 - plane)] = slot[plane * clip_plane + p];
    state.crop_size = std::clamp(state.crop_size * (1 + path.zoom), 0.38f, 1.0f);
    state.crop_x += path.drift_x;
    state.crop_y += path.drift_y;
  }
  return frames;
}

}  // namespace

Clip footage_window(const std::vector<Footage>& recordings, uint32_t seed) {
  uint32_t s = mix(seed * 2654435761u + 17u);
  int total = 0;
  for (const Footage& f : recordings) total += f.frames;
  int pick = static_cast<int>(unit(s) * float(total));
  size_t which = 0;
  while (which + 1 < recordings.size() && pick >= recordings[which].frames) pick -= recordings[which++].frames;
  const Footage& footage = recordings[which];
  CropPath path;
  // Every other frame now and then: the same people moving twice as fast.
  path.stride = unit(s) < 0.3f && footage.frames >= 2 * clip_frames - 1 ? 2 : 1;
  path.first = static_cast<int>(unit(s) * float(footage.frames - path.stride * (clip_frames - 1)));
  // The tracked crop: from a close face filling the picture to a small
  // person further back, about where shoulders would put it.
  path.size = 0.39f + 0.61f * unit(s);
  path.x = 0.35f + 0.3f * unit(s);
  path.y = 0.3f + 0.4f * unit(s);
  // Half the windows lean toward or away from the camera, or sway: the crop
  // grows or shrinks and drifts a little from frame to frame.
  if (unit(s) < 0.5f) {
    path.zoom = 0.06f * (unit(s) - 0.5f);
    path.drift_x = 0.02f * (unit(s) - 0.5f);
    path.drift_y = 0.02f * (unit(s) - 0.5f);
  }
  return Clip{crop_frames(footage, path)};
}

std::vector<std::vector<uint8_t>> footage_stretch(const Footage& footage, int first, int count, float size, float x,
                                                  float y) {
  if (first < 0 || count < 1 || first + count > footage.frames) throw Error("Footage stretch out of range");
  return crop_frames(footage, CropPath{.first = first, .count = count, .size = size, .x = x, .y = y});
}

}  // namespace tidemere::gesture
