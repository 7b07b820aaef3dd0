/*
 * Fits the classifier layers to labelled feature vectors and evaluates the result. train_head
 * standardises the features, trains in double precision with gradients written out by hand, then
 * folds the standardising into the first layer. The returned head therefore takes raw features,
 * which is what head_scores feeds it. Both functions index weights by input first, then output, as
 * w1[f * H + h] and w2[h * C + c], so a change of layout has to reach them together.
 */
#include "tools/gesture_net/head_training.h"

#include <algorithm>
#include <cmath>

namespace tidemere::gesture {
namespace {

constexpr int F = feature_count, H = hidden_count, C = class_count;

// Moments belong to one parameter vector, so each vector needs its own Adam of the same size.
// Dividing by 1 - b^t undoes the pull toward the zero start: at t = 1, m is 0.1 g and mh is g
// again, so the first update is about the full rate whatever the gradient's size. t must start at
// 1, because 0 would make both divisors zero.
struct Adam {
  std::vector<double> m, v;
  explicit Adam(size_t n) : m(n, 0), v(n, 0) {}
  void step(std::vector<double>& w, const std::vector<double>& g, int t, double rate) {
    const double b1 = 0.9, b2 = 0.999;
    for (size_t k = 0; k < w.size(); ++k) {
      m[k] = b1 * m[k] + (1 - b1) * g[k];
      v[k] = b2 * v[k] + (1 - b2) * g[k] * g[k];
      const double mh = m[k] / (1 - std::pow(b1, t)), vh = v[k] / (1 - std::pow(b2, t));
      w[k] -= rate * mh / (std::sqrt(vh) + 1e-8);
    }
  }
};

}  // namespace

GestureHead train_head(const std::vector<Example>& examples, int iterations) {
  const size_t n = examples.size();
  // Standardise each feature; the scaling is folded into the first layer.
  std::array<double, F> mean{}, scale{};
  for (const auto& e : examples)
    for (int f = 0; f < F; ++f) mean[f] += e.features[f] / n;
  // The spread needs the finished means, hence a second pass.
  for (const auto& e : examples)
    for (int f = 0; f < F; ++f) scale[f] += (e.features[f] - mean[f]) * (e.features[f] - mean[f]) / n;
  // From here scale holds one over the standard deviation. The small addend keeps a feature that
  // does not vary from dividing by zero.
  for (int f = 0; f < F; ++f) scale[f] = 1 / std::sqrt(scale[f] + 1e-12);
  std::vector<std::array<double, F>> x(n);
  for (size_t i = 0; i < n; ++i)
    for (int f = 0; f < F; ++f) x[i][f] = (examples[i].features[f] - mean[f]) * scale[f];

  uint32_t seed = 12345;
  // A xorshift generator whose state must not be zero, or it would stay zero. The top 24 bits over
  // 2^24, less a half, give -0.5 up to just under 0.5.
  auto random = [&] {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return (seed >> 8) * (1.0 / 16777216.0) - 0.5;
  };
  // Random weights make the hidden units differ; equal ones would receive equal gradients and stay
  // copies of each other. With 32 inputs the first layer starts within ±sqrt(2/32) = ±0.25.
  std::vector<double> w1(F * H), b1(H, 0.05), w2(H * C), b2(C, 0);
  for (auto& w : w1) w = random() * 2 * std::sqrt(2.0 / F);
  for (auto& w : w2) w = random() * 2 * std::sqrt(1.0 / H);
  Adam a1(w1.size()), ab1(b1.size()), a2(w2.size()), ab2(b2.size());

  std::vector<double> g1(w1.size()), gb1(H), g2(w2.size()), gb2(C);
  std::vector<double> hidden(H), logits(C), dh(H);
  for (int it = 1; it <= iterations; ++it) {
    std::fill(g1.begin(), g1.end(), 0), std::fill(gb1.begin(), gb1.end(), 0);
    std::fill(g2.begin(), g2.end(), 0), std::fill(gb2.begin(), gb2.end(), 0);
    for (size_t i = 0; i < n; ++i) {
      for (int h = 0; h < H; ++h) {
        double s = b1[h];
        for (int f = 0; f < F; ++f) s += x[i][f] * w1[f * H + h];
        hidden[h] = std::max(0.0, s);
      }
      double top = -1e300;
      for (int c = 0; c < C; ++c) {
        double s = b2[c];
        for (int h = 0; h < H; ++h) s += hidden[h] * w2[h * C + c];
        logits[c] = s;
        top = std::max(top, s);
      }
      double sum = 0;
      // Taking off the largest score makes the largest exponent 0, so exp cannot overflow and sum
      // is at least 1.
      for (int c = 0; c < C; ++c) sum += (logits[c] = std::exp(logits[c] - top));
      std::fill(dh.begin(), dh.end(), 0);
      for (int c = 0; c < C; ++c) {
        // Slope of the mean cross-entropy by this score: probability minus one for the true class,
        // probability alone for the others. A true class at 0.7 gives -0.3 / n.
        const double d = (logits[c] / sum - (c == examples[i].label ? 1 : 0)) / n;
        gb2[c] += d;
        for (int h = 0; h < H; ++h) {
          g2[h * C + c] += d * hidden[h];
          dh[h] += d * w2[h * C + c];
        }
      }
      for (int h = 0; h < H; ++h) {
        // A unit cut off at zero passes no gradient to its inputs.
        if (hidden[h] <= 0) continue;
        gb1[h] += dh[h];
        for (int f = 0; f < F; ++f) g1[f * H + h] += dh[h] * x[i][f];
      }
    }
    // A little weight decay keeps the scores from saturating on clear cases
    // the clips may show more plainly than a camera would.
    for (size_t k = 0; k < w1.size(); ++k) g1[k] += 1e-4 * w1[k];
    for (size_t k = 0; k < w2.size(); ++k) g2[k] += 1e-4 * w2[k];
    const double rate = 0.02;
    a1.step(w1, g1, it, rate), ab1.step(b1, gb1, it, rate), a2.step(w2, g2, it, rate), ab2.step(b2, gb2, it, rate);
  }

  GestureHead head;
  head.w1.resize(F * H), head.b1.resize(H), head.w2.resize(H * C), head.b2.resize(C);
  // Since w * (x - mean) * scale + b equals (w * scale) * x + (b - w * scale * mean), the scaling
  // vanishes into weights and bias. With w = 2, scale = 0.5, mean = 3, b = 1, the raw weight is 1
  // and the bias -2; x = 5 gives 3 either way.
  for (int h = 0; h < H; ++h) {
    double bias = b1[h];
    for (int f = 0; f < F; ++f) {
      head.w1[f * H + h] = static_cast<float>(w1[f * H + h] * scale[f]);
      bias -= w1[f * H + h] * scale[f] * mean[f];
    }
    head.b1[h] = static_cast<float>(bias);
  }
  for (size_t k = 0; k < w2.size(); ++k) head.w2[k] = static_cast<float>(w2[k]);
  for (int c = 0; c < C; ++c) head.b2[c] = static_cast<float>(b2[c]);
  return head;
}

// Expects raw, unscaled features and returns softmax probabilities that sum to about 1.
std::array<float, class_count> head_scores(const GestureHead& head, const std::array<float, feature_count>& x) {
  std::array<float, H> hidden;
  for (int h = 0; h < H; ++h) {
    float s = head.b1[h];
    for (int f = 0; f < F; ++f) s += x[f] * head.w1[f * H + h];
    hidden[h] = std::max(0.0f, s);
  }
  std::array<float, C> out;
  float top = -1e30f;
  for (int c = 0; c < C; ++c) {
    float s = head.b2[c];
    for (int h = 0; h < H; ++h) s += hidden[h] * head.w2[h * C + c];
    out[c] = s;
    top = std::max(top, s);
  }
  float sum = 0;
  for (auto& v : out) sum += (v = std::exp(v - top));
  for (auto& v : out) v /= sum;
  return out;
}

}  // namespace tidemere::gesture
