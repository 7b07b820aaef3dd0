// motion_probe WIDTH HEIGHT FPS < frames.bgra: the motion tracker over a raw
// stream of top-down BGRA frames (what --record writes), frame i seen at
// i / FPS seconds. One line per motion target:
// "<seconds> motion <x> <y> <vx> <vy>".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sensing/motion_tracker.h"

namespace {

bool positive_number(const char* text, long limit, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= 1 && value <= limit;
}

}  // namespace

int main(int argc, char** argv) {
  long width = 0, height = 0, fps = 0;
  if (argc != 4 || !positive_number(argv[1], 8192, width) || !positive_number(argv[2], 8192, height) ||
      !positive_number(argv[3], 1000, fps)) {
    std::fprintf(stderr, "usage: motion_probe WIDTH HEIGHT FPS < frames.bgra (sizes 1-8192, FPS 1-1000)\n");
    return 1;
  }
  const size_t frame_bytes = static_cast<size_t>(width) * height * 4;
  std::vector<uint8_t> frame(frame_bytes);
  tidemere::MotionTracker tracker;
  for (long index = 0;; ++index) {
    const size_t got = std::fread(frame.data(), 1, frame_bytes, stdin);
    if (got == 0 && std::feof(stdin)) return 0;
    if (got != frame_bytes) {
      std::fprintf(stderr, "motion_probe: %s after frame %ld\n", std::ferror(stdin) ? "read error" : "incomplete frame",
                   index);
      return 1;
    }
    const double t = static_cast<double>(index) / fps;
    const tidemere::InteractionEvent e = tidemere::track_motion(tracker, frame.data(), static_cast<int32_t>(width * 4),
                                                                static_cast<int>(width), static_cast<int>(height), t);
    if (e.kind == 11) std::printf("%.3f motion %.4f %.4f %.4f %.4f\n", t, e.x, e.y, e.vx, e.vy);
  }
}
