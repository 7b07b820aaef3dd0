// The built hand-gesture network through the program's own gesture path
// (clip tensor, session, output check) on clips it was not made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "sensing/gesture_models.h"
#include "tools/gesture_net/footage.h"
#include "tools/gesture_net/gesture_graph.h"
#include "tools/gesture_net/session_play.h"
#include "tools/gesture_net/synthetic_clips.h"

namespace tidemere::gesture {
namespace {

const std::filesystem::path bin = TIDEMERE_BIN_DIR;

void fill_ring(ClipState& clip, const Clip& c) {
  for (int f = 0; f < clip_frames; ++f)
    for (size_t p = 0; p < clip_plane; ++p)
      for (int plane = 0; plane < 3; ++plane)
        clip.ring[(size_t(f) * 3 + plane) * clip_plane + p] = c.frames[f][p * 4 + (2 - plane)];
  clip.ring_index = 0;
  clip.ring_count = clip_frames;
}

int best(const GestureScores& s) { return static_cast<int>(std::max_element(s.begin(), s.end()) - s.begin()); }

TEST(GestureNet, RecognisesUnseenClipsOfTheGesturesTheAquariumAnswers) {
  ModelSet models = load_models(bin / "assets/sensing/movenet-lightning.onnx", bin / "inference/libonnxruntime.so.1");
  const struct {
    Motion motion;
    std::vector<int> accepted;  // classes that give the same event
  } cases[] = {{Motion::swipe_left, {0}},
               {Motion::swipe_right, {1}},
               {Motion::wave_fast, {2, 3}},
               {Motion::push, {4}},
               {Motion::beckon, {5}},
               {Motion::farewell, {22}},
               {Motion::still, {25}}};
  for (const auto& c : cases) {
    int right = 0;
    for (uint32_t seed = 900001; seed < 900021; ++seed) {
      fill_ring(models.clip, draw_clip(c.motion, seed, 1));
      const int got = best(run_gesture(models, false));
      right += std::find(c.accepted.begin(), c.accepted.end(), got) != c.accepted.end();
    }
    EXPECT_GE(right, 11) << "motion class " << static_cast<int>(c.motion);
  }
  // Played backwards, a push is a beckon and a swipe goes the other way.
  int flipped = 0;
  for (uint32_t seed = 900001; seed < 900021; ++seed) {
    fill_ring(models.clip, draw_clip(Motion::push, seed, 1));
    flipped += best(run_gesture(models, true)) == gesture_class::beckon;
  }
  EXPECT_GE(flipped, 11);
  release_models(models);
}

// In a stream the windows the network sees hold part of a motion and part
// of a rest, and a gesture must win two runs a quarter of a second apart:
// drawn sessions played frame by frame still give their gestures, in the
// right order, and hardly anything else.
TEST(GestureNet, FindsGesturesInAStream) {
  ModelSet models = load_models(bin / "assets/sensing/movenet-lightning.onnx", bin / "inference/libonnxruntime.so.1");
  for (Motion motion : {Motion::swipe_left, Motion::push}) {
    // Twelve sessions, so that one session more or less found does not
    // decide; at least three gestures in eight must be found.
    const SessionScore s = play_sessions(models, motion, 12, 800001, nullptr);
    EXPECT_GE(s.there + s.back, 9) << "motion class " << static_cast<int>(motion);
    EXPECT_LE(s.other, 3) << "motion class " << static_cast<int>(motion);
  }
  release_models(models);
}

// A real webcam recording of a person who talks and moves his head but
// never gestures, which the network was not fitted to: gesture mode,
// frame by frame as the camera runs it, raises no gesture.
TEST(GestureNet, ARealPersonWhoDoesNotGestureRaisesNoGesture) {
  const Footage footage = load_footage(TIDEMERE_HELD_OUT_FOOTAGE, 320, 240);
  ModelSet models = load_models(bin / "assets/sensing/movenet-lightning.onnx", bin / "inference/libonnxruntime.so.1");
  std::vector<uint8_t> bgra(320 * 240 * 4, 255);
  int runs = 0;
  std::vector<std::string> gestures;
  for (int f = 0; f < footage.frames; ++f) {
    const uint8_t* grey = footage.grey.data() + size_t(f) * 320 * 240;
    for (size_t p = 0; p < 320 * 240; ++p) bgra[p * 4] = bgra[p * 4 + 1] = bgra[p * 4 + 2] = grey[p];
    const GestureFrame r = gesture_mode_frame(models, bgra.data(), 320 * 4, 320, 240, 100 + f / 12.0);
    runs += r.gesture_ran;
    const int kind = r.event.kind;
    if (kind == 3 || (kind >= 6 && kind <= 10))
      gestures.push_back("kind " + std::to_string(kind) + " at frame " + std::to_string(f));
  }
  release_models(models);
  EXPECT_GE(footage.frames, 40 * 12 - 1);
  EXPECT_GE(runs, 100);  // the clip moves: the network ran and had its say
  // One stray event in 40 s is tolerated (the whole-picture wave detector
  // may take a shaken head for a farewell); more is a network at fault.
  EXPECT_LE(gestures.size(), 1u) << ::testing::PrintToString(gestures);
}

TEST(GestureNet, AMissingOrMisshapenGestureModelIsAnError) {
  const auto folder = std::filesystem::temp_directory_path() / ("tidemere-gesture-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(bin / "assets/sensing/movenet-lightning.onnx", folder / "movenet-lightning.onnx");
  EXPECT_THROW(load_models(folder / "movenet-lightning.onnx", bin / "inference/libonnxruntime.so.1"), Error);

  // A network that answers with other than 27 scores (here the 32 clip
  // features alone) is refused at its first run.
  const std::string features = build_gesture_model(nullptr);
  std::ofstream(folder / "hand-gestures.onnx", std::ios::binary).write(features.data(), features.size());
  ModelSet models = load_models(folder / "movenet-lightning.onnx", bin / "inference/libonnxruntime.so.1");
  try {
    run_gesture(models, false);
    ADD_FAILURE() << "expected an error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Unexpected gesture model output");
  }
  release_models(models);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tidemere::gesture
