// Fits the network's last two layers to clip features: standardised
// features, one hidden layer of rectified units, softmax cross-entropy,
// full-batch Adam from a fixed seed, so the same data give the same bytes.
#pragma once
#include <array>
#include <vector>

#include "tools/gesture_net/gesture_graph.h"

namespace tidemere::gesture {

struct Example {
  std::array<float, feature_count> features;
  int label = 0;
};

GestureHead train_head(const std::vector<Example>& examples, int iterations);

// The head's class scores for one feature vector (the same arithmetic as the
// model's last layers).
std::array<float, class_count> head_scores(const GestureHead& head, const std::array<float, feature_count>& features);

}  // namespace tidemere::gesture
