// What gesture mode makes of recorded footage: raw top-down BGRA frames of
// one size, back to back in a file (as `ffmpeg -vf fps=12,scale=320:240
// -pix_fmt bgra -f rawvideo` writes them), go through the camera's per-frame
// step of gesture mode (pose network, trackers, clip, gesture network and
// decision) at the given frame rate; every event it gives is printed, and
// at the end how often the frames showed nobody, a person or a hand.
// With --runs, every run of the gesture network is printed as well: its two
// best classes and, when the reversed clip was run, that clip's best class.
//
//   build/bench/gesture_footage FRAMES.bgra WIDTH HEIGHT FPS [--runs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/error.h"
#include "sensing/gesture_models.h"

namespace {

const char* kind_name(int kind) {
  static const char* names[] = {"none",  "person", "hand",   "wave",     "clap",  "knock",
                                "left",  "right",  "push",   "beckon",   "farewell", "motion"};
  return kind >= 0 && kind <= 11 ? names[kind] : "?";
}

struct Best {
  int first = 0, second = 0;
};

Best best_two(const tidemere::GestureScores& scores) {
  Best b;
  for (int k = 1; k < tidemere::gesture_class_count; ++k)
    if (scores[k] > scores[b.first]) b.first = k;
  b.second = b.first == 0 ? 1 : 0;
  for (int k = 0; k < tidemere::gesture_class_count; ++k)
    if (k != b.first && scores[k] > scores[b.second]) b.second = k;
  return b;
}

void print_run(double t, int frame, const tidemere::GestureFrame& r) {
  const Best f = best_two(r.forward);
  std::printf("%8.2f s  frame %5d  run: class %2d %.2f, class %2d %.2f", t, frame, f.first, r.forward[f.first],
              f.second, r.forward[f.second]);
  if (r.reversed_ran) {
    const Best b = best_two(r.reversed);
    std::printf("; reversed class %2d %.2f", b.first, r.reversed[b.first]);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tidemere;
  const bool runs = argc == 6 && std::string(argv[5]) == "--runs";
  if (argc != 5 && !runs) {
    std::fprintf(stderr, "usage: gesture_footage FRAMES.bgra WIDTH HEIGHT FPS [--runs]\n");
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
      if (runs && result.gesture_ran) print_run(t - start, frame, result);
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
