// Whether gesture mode finds gestures in a stream, not only in clips cut to
// fit: drawn sessions (rest, a motion, rest, the motion back, rest) of the
// appearance family the network was not fitted to go frame by frame through
// the camera's per-frame step at 12 frames a second. A swipe session should
// give "left" then "right", a push session "push" then "beckon". With
// footage (grey frames as `ffmpeg -pix_fmt gray -f rawvideo` writes them),
// the hand moves over successive stretches of it instead of a drawn room.
//
// With --runs, every run of the gesture network is printed: frame, best
// class and score, second class and score.
//
//   build/bench/gesture_sessions [FOOTAGE.grey WIDTH HEIGHT] [--runs]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/error.h"
#include "sensing/gesture_models.h"
#include "tools/gesture_net/footage.h"
#include "tools/gesture_net/synthetic_clips.h"

namespace {

using namespace tidemere;
using gesture::Motion;

constexpr int sessions_per_motion = 20;
constexpr int rest_frames = 12;
constexpr double fps = 12;

bool is_gesture(int kind) { return kind == 3 || (kind >= 6 && kind <= 10); }

void print_run(int session, int frame, const GestureFrame& r) {
  int first = 0, second = 1;
  for (int k = 0; k < gesture_class_count; ++k)
    if (r.forward[k] > r.forward[first]) first = k;
  if (first == second) second = 0;
  for (int k = 0; k < gesture_class_count; ++k)
    if (k != first && r.forward[k] > r.forward[second]) second = k;
  std::printf("session %2d frame %3d: class %2d %.2f, class %2d %.2f%s\n", session, frame, first, r.forward[first],
              second, r.forward[second], r.event.kind ? " -> event" : "");
}

}  // namespace

int main(int argc, char** argv) {
  const bool runs = argc > 1 && std::string(argv[argc - 1]) == "--runs";
  if (runs) --argc;
  if (argc != 1 && argc != 4) {
    std::fprintf(stderr, "usage: gesture_sessions [FOOTAGE.grey WIDTH HEIGHT] [--runs]\n");
    return 2;
  }
  const std::filesystem::path bin = TIDEMERE_BIN_DIR;
  try {
    std::optional<gesture::Footage> footage;
    if (argc == 4) footage = gesture::load_footage(argv[1], std::atoi(argv[2]), std::atoi(argv[3]));
    ModelSet models = load_models(bin / "assets/sensing/movenet-lightning.onnx", bin / "inference/libonnxruntime.so.1");
    const struct {
      Motion motion;
      int there, back;  // the events the two halves should give
      const char* name;
    } cases[] = {{Motion::swipe_left, 6, 7, "swipe left, then right"}, {Motion::push, 8, 9, "push, then beckon"}};
    double t = 1000;
    int footage_at = 0;
    for (const auto& c : cases) {
      int there = 0, back = 0, wrong = 0;
      for (int k = 0; k < sessions_per_motion; ++k) {
        const uint32_t seed = 800001 + k;
        const int length = 3 * rest_frames + 16;
        std::vector<std::vector<uint8_t>> under;
        if (footage) {
          if (footage_at + length > footage->frames) footage_at = 0;
          under = gesture::footage_stretch(*footage, footage_at, length, 1, 0.5f, 0.5f);
          footage_at += length;
        }
        const gesture::Clip session = gesture::draw_session(seed, 1, rest_frames, c.motion, footage ? &under : nullptr);
        // The motion back starts here; events before it belong to the first.
        const int middle = 2 * rest_frames + 8;
        bool found_there = false, found_back = false;
        t += 2;  // a pause: the clip and the trackers start afresh
        for (size_t f = 0; f < session.frames.size(); ++f, t += 1 / fps) {
          const GestureFrame r = gesture_mode_frame(models, session.frames[f].data(), gesture::clip_side * 4,
                                                    gesture::clip_side, gesture::clip_side, t);
          if (runs && r.gesture_ran) print_run(k, int(f), r);
          if (!is_gesture(r.event.kind)) continue;
          const int expected = int(f) < middle ? c.there : c.back;
          if (r.event.kind == expected) {
            (int(f) < middle ? found_there : found_back) = true;
          } else {
            ++wrong;
          }
        }
        there += found_there;
        back += found_back;
      }
      std::printf("%-24s %2d sessions: first found %2d, second found %2d, other gesture events %2d\n", c.name,
                  sessions_per_motion, there, back, wrong);
    }
    release_models(models);
  } catch (const Error& e) {
    std::fprintf(stderr, "gesture_sessions: %s\n", e.what());
    return 1;
  }
  return 0;
}
