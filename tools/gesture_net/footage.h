// Recorded camera footage as training material: raw grey frames of one size
// back to back (as `ffmpeg -pix_fmt gray -f rawvideo` writes them), cut into
// eight-frame windows at arbitrary offsets and cropped the way the camera's
// tracked crop would, so the network learns what a real camera shows when
// nobody gestures: sensor noise, compression flicker, exposure drift, a
// talking face, a nodding or turning head, a swaying body.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/gesture_net/synthetic_clips.h"

namespace tidemere::gesture {

struct Footage {
  int width = 0, height = 0, frames = 0;
  std::vector<uint8_t> grey;  // frames x height x width
};

// Throws tidemere::Error for an unreadable file, a bad size or fewer than
// eight frames.
Footage load_footage(const std::filesystem::path& path, int width, int height);

// Eight consecutive frames from a seeded offset in one of the recordings
// (each as likely as its length), through the camera's own crop and
// resampling with a seeded crop size and centre.
Clip footage_window(const std::vector<Footage>& footage, uint32_t seed);

// `count` consecutive frames from `first` through one fixed crop (size and
// centre as fractions of the frame), as 224 x 224 BGRA.
std::vector<std::vector<uint8_t>> footage_stretch(const Footage& footage, int first, int count, float size, float x,
                                                  float y);

}  // namespace tidemere::gesture
