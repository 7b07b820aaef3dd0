// The hand-gesture network, written by hand: the clip's luminance, pooled to
// a coarse grid, gives per frame pair the brightness change and gradients;
// motion-weighted least squares turn them into the hand's horizontal and
// vertical motion and its growth (toward the camera) or shrinking; over the
// clip these become mean motion, oscillation and reversal energy, and the
// place of the motion its spread and its travel (an energy-weighted slope,
// so rest frames in a window do not count); a small trained layer maps
// those thirty-two numbers (two grid scales) to the 27 class scores.
#pragma once
#include <string>
#include <vector>

namespace tidemere::gesture {

constexpr int feature_count = 32;
constexpr int hidden_count = 24;
constexpr int class_count = 27;

struct GestureHead {
  std::vector<float> w1;  // feature_count x hidden_count, row-major
  std::vector<float> b1;  // hidden_count
  std::vector<float> w2;  // hidden_count x class_count
  std::vector<float> b2;  // class_count
};

// The model bytes: input "input" [1, 3, 8, 224, 224]; output "output", the
// 27 class scores, or with no head the 32 clip features as [1, 32].
std::string build_gesture_model(const GestureHead* head);

}  // namespace tidemere::gesture
