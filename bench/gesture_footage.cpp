// What gesture mode makes of recorded footage: raw top-down BGRA frames of
// one size, back to back in a file (as `ffmpeg -vf fps=12,scale=320:240
// -pix_fmt bgra -f rawvideo` writes them), go through the camera's per-frame
// step of gesture mode (pose network, trackers, clip, gesture network and
// decision) at the given frame rate; every event it gives is printed, and
// at the end how often the frames showed nobody, a person or a hand.
//
//   build/bench/gesture_footage FRAMES.bgra WIDTH HEIGHT FPS
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/error.h"
#include "sensing/gesture_models.h"

namespace {

const char* kind_name(int kind) {
  static const char* names[] = {"none",  "person", "hand",   "wave",     "clap",  "knock",
                                "left",  "right",  "push",   "beckon",   "farewell", "motion"};
  return kind >= 0 && kind <= 11 ? names[kind] : "?";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tidemere;
  if (argc != 5) {
    std::fprintf(stderr, "usage: gesture_footage FRAMES.bgra WIDTH HEIGHT FPS\n");
    return 2;
  }
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  const double fps = std::atof(argv[4]);
  if (width < 1 || height < 1 || width > 8192 || height > 8192 || !(fps > 0)) {
    std::fprintf(stderr, "gesture_footage: bad frame size or rate\n");
    return 2;
  }
  FILE* in = std::fopen(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "gesture_footage: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::filesystem::path bin = TIDEMERE_BIN_DIR;
  try {
    ModelSet models = load_models(bin / "assets/sensing/movenet-lightning.onnx", bin / "inference/libonnxruntime.so.1");
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    int frame = 0, presence[3] = {0, 0, 0}, events = 0;
    // Any start works: only differences of times count.
    const double start = 1000;
    while (std::fread(pixels.data(), 1, pixels.size(), in) == pixels.size()) {
      const double t = start + frame / fps;
      const GestureFrame result = gesture_mode_frame(models, pixels.data(), width * 4, width, height, t);
      ++presence[std::clamp(result.presence, 0, 2)];
      if (result.event.kind != 0) {
        ++events;
        std::printf("%8.2f s  frame %5d  %-8s confidence %5.2f  at %.2f, %.2f\n", t - start, frame,
                    kind_name(result.event.kind), result.event.confidence, result.event.x, result.event.y);
      }
      ++frame;
    }
    std::printf("%d frames (%.1f s), %d events; presence: nobody %d, person %d, hand %d\n", frame, frame / fps, events,
                presence[0], presence[1], presence[2]);
    release_models(models);
  } catch (const Error& e) {
    std::fprintf(stderr, "gesture_footage: %s\n", e.what());
    std::fclose(in);
    return 1;
  }
  std::fclose(in);
  return 0;
}
