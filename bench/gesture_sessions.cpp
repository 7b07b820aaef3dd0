// Whether gesture mode finds gestures in a stream, not only in clips cut to
// fit: drawn sessions (rest, a motion, rest, the motion back, rest) of the
// appearance family the network was not fitted to go frame by frame through
// the camera's per-frame step at 12 frames a second. A swipe session should
// give "left" then "right", a push session "push" then "beckon". With
// footage (grey frames as `ffmpeg -pix_fmt gray -f rawvideo` writes them),
// the hand moves over successive stretches of it instead of a drawn room.
// With --runs, every run of the gesture network is printed: session, frame,
// best class and score, second class and score.
//
//   build/bench/gesture_sessions [FOOTAGE.grey WIDTH HEIGHT] [--runs]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/error.h"
#include "tools/gesture_net/session_play.h"

namespace {

using namespace tidemere;

constexpr int sessions_per_motion = 20;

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
      gesture::Motion motion;
      const char* name;
    } cases[] = {{gesture::Motion::swipe_left, "swipe left, then right"}, {gesture::Motion::push, "push, then beckon"}};
    for (const auto& c : cases) {
      const gesture::SessionScore s = gesture::play_sessions(models, c.motion, sessions_per_motion, 800001,
                                                             footage ? &*footage : nullptr,
                                                             runs ? print_run : std::function<void(int, int, const GestureFrame&)>{});
      std::printf("%-24s %2d sessions: first found %2d, second found %2d, other gesture events %2d\n", c.name,
                  s.sessions, s.there, s.back, s.other);
    }
    release_models(models);
  } catch (const Error& e) {
    std::fprintf(stderr, "gesture_sessions: %s\n", e.what());
    return 1;
  }
  return 0;
}
