// tidemere_gesture_net RUNTIME OUT.onnx REPORT.txt [FOOTAGE.grey WIDTH HEIGHT]...
// Makes the hand-gesture network: the hand-written feature layers run on
// synthetic clips of one appearance family through the inference runtime,
// the last layers are fitted to those features, and the finished model is
// measured on clips of the other family (held out), whose confusion table
// goes to the report. With recorded footage of a person who does not
// gesture, windows of it are fitted as "still" and the same family's hands
// are also drawn moving over it. Same inputs, same bytes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/error.h"
#include "sensing/gesture_clip.h"
#include "sensing/inference_runtime.h"
#include "tools/gesture_net/footage.h"
#include "tools/gesture_net/gesture_graph.h"
#include "tools/gesture_net/head_training.h"
#include "tools/gesture_net/synthetic_clips.h"

namespace tidemere::gesture {
namespace {

constexpr int training_clips_per_motion = 100;
constexpr int held_out_clips_per_motion = 40;
constexpr int training_iterations = 700;
constexpr int cut_clips_per_motion = 150;     // swipes, pushes, beckons cut from a stream
constexpr int body_motion_clips = 300;          // drawn people leaning, swaying, nodding
constexpr int footage_windows = 800;          // recorded stillness, fitted as "still"
constexpr int footage_clips_per_motion = 80;  // hands drawn over recorded footage

// The bytes go to a ".partial" file beside the target, which is then renamed over it, so a run
// that stops midway leaves the earlier file in place.
void write_atomically(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  const std::filesystem::path temporary = path.string() + ".partial";
  {
    // The inner block closes the stream before the rename below.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw Error("Cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, path);
}

// Borrowed handles plus scratch buffers. The struct frees nothing: main releases the session and
// the memory info. clip and tensor are overwritten by each clip_features call, so one
// FeatureSession serves one call at a time.
struct FeatureSession {
  const InferenceRuntime* runtime;
  OrtSession* session;
  OrtMemoryInfo* memory;
  ClipState clip;
  std::vector<float> tensor = std::vector<float>(3 * clip_frames * clip_plane);
};

// Turns one drawn clip into its 32 features. The session must hold the model built without a head,
// since the output is copied into an array of feature_count floats.
std::array<float, feature_count> clip_features(FeatureSession& s, const Clip& clip) {
  // Interleaved BGRA pixels become separate planes in red, green, blue order, frame after frame.
  // Frame 1, plane 2 (blue) starts at (1 * 3 + 2) * clip_plane and reads byte 0 of each pixel.
  for (int f = 0; f < clip_frames; ++f)
    for (size_t p = 0; p < clip_plane; ++p)
      for (int plane = 0; plane < 3; ++plane)
        s.clip.ring[(size_t(f) * 3 + plane) * clip_plane + p] = clip.frames[f][p * 4 + (2 - plane)];
  // The ring was filled from slot 0 in time order, so it is marked full with its index at 0.
  s.clip.ring_index = 0;
  s.clip.ring_count = clip_frames;
  clip_tensor(s.clip, false, s.tensor.data());
  // The size is passed in bytes, four to a float.
  const auto out = run_single(*s.runtime, s.session, s.memory, "input", s.tensor.data(), s.tensor.size() * 4,
                              TensorElement::float32, {1, 3, 8, 224, 224}, "output");
  std::array<float, feature_count> features;
  std::copy(out.begin(), out.end(), features.begin());
  return features;
}

// Every motion gets the same run of seeds. draw_clip draws the scene before the path, so clip k of
// each motion shows the same room and person, and the classes differ by the movement rather than
// by the surroundings.
std::vector<Example> examples_of(FeatureSession& s, int style, uint32_t first_seed, int per_motion) {
  std::vector<Example> examples;
  for (Motion m : all_motions)
    for (int k = 0; k < per_motion; ++k)
      examples.push_back({clip_features(s, draw_clip(m, first_seed + k, style)), static_cast<int>(m)});
  return examples;
}

// Windows of the footage with nobody gesturing, and the training family's
// motions drawn over other windows of it.
std::vector<Example> footage_examples(FeatureSession& s, const std::vector<Footage>& footage) {
  std::vector<Example> examples;
  for (int k = 0; k < footage_windows; ++k)
    examples.push_back({clip_features(s, footage_window(footage, 500001 + k)), static_cast<int>(Motion::still)});
  // This seed runs on across motions, so unlike in examples_of no two of these clips share one.
  // The same number picks both the footage window and the drawn hand.
  uint32_t seed = 600001;
  for (Motion m : all_motions) {
    // draw_clip_over paints no hand for these two, so they would be bare footage, which is already
    // fitted as "still" above.
    if (m == Motion::still || m == Motion::other) continue;
    // Odd k asks for a motion cut from a stream. path_of heeds that for swipes, push and beckon;
    // the other motions ignore it.
    for (int k = 0; k < footage_clips_per_motion; ++k, ++seed)
      examples.push_back(
          {clip_features(s, draw_clip_over(m, seed, 0, footage_window(footage, seed), k % 2 == 1)), static_cast<int>(m)});
  }
  return examples;
}

// On a tie the lowest class number wins, as max_element returns the first largest.
int best_class(const std::array<float, class_count>& scores) {
  return static_cast<int>(std::max_element(scores.begin(), scores.end()) - scores.begin());
}

// Counts reported classes per shown motion as a tab-separated table. The network has 27 outputs,
// so classes that are not in all_motions are summed in the last column and each row still adds up
// to the clips shown.
std::string confusion_report(const GestureHead& head, const std::vector<Example>& held_out) {
  std::map<int, std::map<int, int>> table;
  int correct = 0, confident = 0;
  for (const auto& e : held_out) {
    const auto scores = head_scores(head, e.features);
    const int best = best_class(scores);
    table[e.label][best] += 1;
    correct += best == e.label;
    // Only right answers count here: a right one at 0.60 adds to correct but not to confident, and
    // a wrong one at 0.90 adds to neither.
    confident += best == e.label && scores[best] >= 0.64f;
  }
  std::ostringstream out;
  out << "Held-out clips (other appearance family), rows = shown motion, columns = class reported\n";
  out << "shown\\reported";
  for (Motion m : all_motions) out << '\t' << static_cast<int>(m);
  out << "\tother\n";
  for (Motion m : all_motions) {
    const int label = static_cast<int>(m);
    out << label;
    int elsewhere = 0;
    // operator[] creates an empty row for a motion without clips, which then prints as zeros.
    for (const auto& [c, count] : table[label]) {
      bool listed = false;
      for (Motion n : all_motions) listed |= static_cast<int>(n) == c;
      if (!listed) elsewhere += count;
    }
    for (Motion n : all_motions) out << '\t' << table[label][static_cast<int>(n)];
    out << '\t' << elsewhere << '\n';
  }
  out << "correct " << correct << " of " << held_out.size() << ", correct with score >= 0.64: " << confident << '\n';
  return out.str();
}

}  // namespace
}  // namespace tidemere::gesture

// Returns 2 for a wrong argument count, 1 when a step throws and 0 on success. Footage comes in
// groups of three, so an argc of 4, 7 or 10 passes and 5 does not.
int main(int argc, char** argv) {
  using namespace tidemere::gesture;
  if (argc < 4 || (argc - 4) % 3 != 0) {
    std::fprintf(stderr, "usage: tidemere_gesture_net RUNTIME OUT.onnx REPORT.txt [FOOTAGE.grey WIDTH HEIGHT]...\n");
    return 2;
  }
  try {
    const tidemere::InferenceRuntime& runtime = tidemere::load_runtime(argv[1]);
    // The session is opened from a path, so the headless model is written beside the output and
    // removed once all features are computed.
    const auto features_path = std::filesystem::path(argv[2]).string() + ".features";
    write_atomically(features_path, build_gesture_model(nullptr));
    FeatureSession s{&runtime, tidemere::create_session(runtime, features_path),
                     tidemere::create_cpu_memory_info(runtime), {}};
    // Training clips use style 0 and the held-out clips style 1. Each batch has its own block of
    // seeds (1, 100001, 300001, 500001, 600001, 700001 upward); keep the blocks apart when raising
    // a count, so that no batch repeats another's draws.
    auto training = examples_of(s, 0, 1, training_clips_per_motion);
    for (Motion m : {Motion::swipe_left, Motion::swipe_right, Motion::push, Motion::beckon})
      for (int k = 0; k < cut_clips_per_motion; ++k)
        training.push_back({clip_features(s, draw_clip(m, 300001 + k, 0, true)), static_cast<int>(m)});
    for (int k = 0; k < body_motion_clips; ++k)
      training.push_back({clip_features(s, draw_body_motion(700001 + k, 0)), static_cast<int>(Motion::still)});
    std::vector<Footage> footage;
    for (int a = 4; a + 2 < argc; a += 3) footage.push_back(load_footage(argv[a], std::atoi(argv[a + 1]), std::atoi(argv[a + 2])));
    if (!footage.empty())
      for (const auto& e : footage_examples(s, footage)) training.push_back(e);
    const auto held_out = examples_of(s, 1, 100001, held_out_clips_per_motion);
    // Everything after this works on stored feature arrays, so the session can go before training
    // starts.
    tidemere::release_memory_info(runtime, s.memory);
    tidemere::release_session(runtime, s.session);
    std::filesystem::remove(features_path);

    // held_out is only measured and never fitted. The model is written last, so if the report
    // cannot be written the earlier model stays.
    const GestureHead head = train_head(training, training_iterations);
    write_atomically(argv[3], confusion_report(head, held_out));
    write_atomically(argv[2], build_gesture_model(&head));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tidemere_gesture_net: %s\n", e.what());
    return 1;
  }
  return 0;
}
