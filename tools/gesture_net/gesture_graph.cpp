#include "tools/gesture_net/gesture_graph.h"

#include "tools/gesture_net/onnx_builder.h"

namespace tidemere::gesture {
namespace {

constexpr float epsilon = 2e-3f;    // keeps motion estimates near zero when nothing moves
constexpr float full_motion_energy = 4e-3f;  // mean cell change from which the motion's place counts fully

std::string mean_over_time(OnnxBuilder& b, const std::string& x, const std::string& out) {
  auto& n = b.node("ReduceMean", {x}, out);
  OnnxBuilder::attr(n, "axes", std::vector<int64_t>{2});
  OnnxBuilder::attr(n, "keepdims", int64_t{1});
  return out;
}

std::string spatial_sum(OnnxBuilder& b, const std::string& x, const std::string& out) {
  b.node("ReduceSum", {x, "axes_space"}, out);
  return out;
}


// -sum(M a t) / (sum(M a a) + eps): the least-squares motion along a.
std::string motion_along(OnnxBuilder& b, const std::string& p, const std::string& a, const std::string& name) {
  const std::string at = b.op("Mul", {p + "weighted_change", a}, name + "_at");
  const std::string aa = b.op("Mul", {p + "weight", b.op("Mul", {a, a}, name + "_a2")}, name + "_aa");
  const std::string num = spatial_sum(b, at, name + "_num");
  const std::string den = b.op("Add", {spatial_sum(b, aa, name + "_den0"), "epsilon"}, name + "_den");
  return b.op("Neg", {b.op("Div", {num, den}, name + "_ratio")}, name);
}

// Mean over frame pairs of max(0, -x_f x_(f+1)): how much a motion reverses.
std::string reversal_energy(OnnxBuilder& b, const std::string& x, const std::string& name) {
  const std::string early = b.op("Slice", {x, "slice_0", "slice_6", "slice_axis"}, name + "_early");
  const std::string late = b.op("Slice", {x, "slice_1", "slice_7", "slice_axis"}, name + "_late");
  const std::string product = b.op("Neg", {b.op("Mul", {early, late}, name + "_product")}, name + "_negated");
  return mean_over_time(b, b.op("Relu", {product}, name + "_positive"), name);
}

// The sixteen motion features of one grid scale (cells of `cell` pixels);
// every value name carries the prefix so two scales can share the graph.
std::vector<std::string> scale_features(OnnxBuilder& b, int cell, const std::string& p) {
  const int pooled = 224 / cell;
  const int interior = pooled - 2;
  auto& pool = b.node("AveragePool", {"luma"}, p + "pooled");
  OnnxBuilder::attr(pool, "kernel_shape", std::vector<int64_t>{1, cell, cell});
  OnnxBuilder::attr(pool, "strides", std::vector<int64_t>{1, cell, cell});

  // One 2 x 3 x 3 convolution gives, for each frame pair, the change, the
  // horizontal and the vertical gradient of the pair's mean, on the interior.
  std::vector<float> k(3 * 2 * 3 * 3, 0.0f);
  auto at = [&](int out, int t, int y, int x) -> float& { return k[((out * 2 + t) * 3 + y) * 3 + x]; };
  at(0, 0, 1, 1) = -1, at(0, 1, 1, 1) = 1;
  for (int t = 0; t < 2; ++t) {
    at(1, t, 1, 0) = -0.25f, at(1, t, 1, 2) = 0.25f;
    at(2, t, 0, 1) = -0.25f, at(2, t, 2, 1) = 0.25f;
  }
  b.floats(p + "derivative_w", {3, 1, 2, 3, 3}, k);
  b.op("Conv", {p + "pooled", p + "derivative_w"}, p + "derivatives");
  auto& split = b.node("Split", {p + "derivatives", "split_ones"}, p + "change");
  split.add_output(p + "gradient_x");
  split.add_output(p + "gradient_y");
  OnnxBuilder::attr(split, "axis", int64_t{1});

  b.op("Abs", {p + "change"}, p + "weight");
  b.op("Mul", {p + "weight", p + "change"}, p + "weighted_change");

  std::vector<float> gx(interior * interior), gy(interior * interior);
  for (int r = 0; r < interior; ++r)
    for (int c = 0; c < interior; ++c) {
      gx[r * interior + c] = (c + 1.5f) / pooled;
      gy[r * interior + c] = (r + 1.5f) / pooled;
    }
  b.floats(p + "grid_x", {1, 1, 1, interior, interior}, gx);
  b.floats(p + "grid_y", {1, 1, 1, interior, interior}, gy);

  const std::string u = motion_along(b, p, p + "gradient_x", p + "flow_x");
  const std::string v = motion_along(b, p, p + "gradient_y", p + "flow_y");

  // Growth about the motion's centroid: the flow field k (p - centre).
  const std::string total = b.op("Add", {spatial_sum(b, p + "weight", p + "weight_sum"), "epsilon"}, p + "weight_total");
  const std::string cx =
      b.op("Div", {spatial_sum(b, b.op("Mul", {p + "weight", p + "grid_x"}, p + "wx"), p + "wx_sum"), total}, p + "centre_x");
  const std::string cy =
      b.op("Div", {spatial_sum(b, b.op("Mul", {p + "weight", p + "grid_y"}, p + "wy"), p + "wy_sum"), total}, p + "centre_y");
  const std::string rx = b.op("Sub", {p + "grid_x", cx}, p + "radius_x");
  const std::string ry = b.op("Sub", {p + "grid_y", cy}, p + "radius_y");
  b.op("Add", {b.op("Mul", {p + "gradient_x", rx}, p + "gr_x"), b.op("Mul", {p + "gradient_y", ry}, p + "gr_y")},
       p + "radial_gradient");
  const std::string growth = motion_along(b, p, p + "radial_gradient", p + "growth");

  b.floats(p + "cells", {}, {1.0f / (interior * interior)});
  const std::string energy = b.op("Mul", {p + "weight_sum", p + "cells"}, p + "energy");

  auto scalar = [&](const std::string& x) {
    b.int64s(x + "_shape", {1, 1});
    return b.op("Reshape", {x, x + "_shape"}, x + "_scalar");
  };
  auto spread = [&](const std::string& x, const std::string& name) {
    const std::string mean = mean_over_time(b, x, name + "_average");
    const std::string deviation = b.op("Abs", {b.op("Sub", {x, mean}, name + "_offset")}, name + "_deviation");
    return mean_over_time(b, deviation, name + "_spread");
  };
  // How fast the motion's centre moves: the slope of its position over the
  // frame pairs, each pair weighted by how much moved in it. Pairs in which
  // nothing moves (a rest before or after a swipe in a window cut from a
  // stream) do not count; all motion in one pair gives no slope. The
  // weight is the square of the pair's change, so noise hardly counts.
  const std::string pair_energy =
      b.op("Add", {b.op("Mul", {energy, energy}, p + "energy_squared"), "tiny"}, p + "pair_energy");
  const std::string energy_total = b.op("ReduceSum", {pair_energy, "axes_time"}, p + "energy_total");
  const std::string time_mean =
      b.op("Div", {b.op("ReduceSum", {b.op("Mul", {pair_energy, "pair_time"}, p + "et"), "axes_time"}, p + "et_sum"),
                   energy_total},
           p + "time_mean");
  const std::string time_offset = b.op("Sub", {"pair_time", time_mean}, p + "time_offset");
  const std::string time_spread = b.op(
      "Add",
      {b.op("ReduceSum", {b.op("Mul", {pair_energy, b.op("Mul", {time_offset, time_offset}, p + "tt")}, p + "ett"),
                          "axes_time"},
            p + "ett_sum"),
       b.op("Mul", {energy_total, "quarter"}, p + "energy_quarter")},
      p + "time_spread");
  auto travel = [&](const std::string& x, const std::string& name) {
    const std::string weighted = b.op("Mul", {b.op("Mul", {pair_energy, time_offset}, name + "_et"), x}, name + "_etx");
    const std::string covariance = b.op("ReduceSum", {weighted, "axes_time"}, name + "_covariance");
    return b.op("Div", {covariance, time_spread}, name + "_travel");
  };
  auto oscillation = [&](const std::string& mean_signed, const std::string& mean_abs, const std::string& name) {
    return b.op("Sub", {mean_abs, b.op("Abs", {mean_signed}, name + "_net")}, name);
  };
  // Where the motion is means something only when something moves: with
  // hardly any change (a person sitting still, a camera's flicker) the
  // centroid wanders at random, so its spread and travel are scaled down.
  const std::string energy_mean = mean_over_time(b, energy, p + "energy_mean");
  const std::string gate = b.op("Min", {b.op("Mul", {energy_mean, "energy_scale"}, p + "energy_ratio"), "one"}, p + "gate");
  auto gated = [&](const std::string& x) { return b.op("Mul", {x, gate}, x + "_gated"); };
  const std::string um = mean_over_time(b, u, p + "u_mean"), ua = mean_over_time(b, b.op("Abs", {u}, p + "u_abs"), p + "u_abs_mean");
  const std::string vm = mean_over_time(b, v, p + "v_mean"), va = mean_over_time(b, b.op("Abs", {v}, p + "v_abs"), p + "v_abs_mean");
  const std::string km = mean_over_time(b, growth, p + "k_mean");
  const std::string ka = mean_over_time(b, b.op("Abs", {growth}, p + "k_abs"), p + "k_abs_mean");
  return {
      scalar(um), scalar(ua), scalar(oscillation(um, ua, p + "u_osc")), scalar(reversal_energy(b, u, p + "u_rev")),
      scalar(vm), scalar(va), scalar(oscillation(vm, va, p + "v_osc")), scalar(reversal_energy(b, v, p + "v_rev")),
      scalar(km), scalar(ka), scalar(energy_mean),
      scalar(mean_over_time(b, cy, p + "height_mean")),
      // Where the motion is, frame by frame: its spread and its travel over
      // the clip do not alias however fast the hand moves.
      scalar(gated(spread(cx, p + "centre_x"))), scalar(gated(spread(cy, p + "centre_y"))),
      scalar(travel(cx, p + "centre_x")), scalar(travel(cy, p + "centre_y"))};
}

}  // namespace

std::string build_gesture_model(const GestureHead* head) {
  OnnxBuilder b("hand_gestures");
  b.input("input", {1, 3, 8, 224, 224});

  // Luminance 0..1 from the normalised planes (undo mean and deviation).
  const float mean[3] = {123.675f, 116.28f, 103.53f}, deviation[3] = {58.395f, 57.12f, 57.375f};
  const float luma[3] = {0.299f, 0.587f, 0.114f};
  std::vector<float> wy(3);
  float by = 0;
  for (int c = 0; c < 3; ++c) {
    wy[c] = luma[c] * deviation[c] / 255.0f;
    by += luma[c] * mean[c] / 255.0f;
  }
  b.floats("luma_w", {1, 3, 1, 1, 1}, wy);
  b.floats("luma_b", {1}, {by});
  b.op("Conv", {"input", "luma_w", "luma_b"}, "luma");
  b.int64s("split_ones", {1, 1, 1});
  b.int64s("axes_space", {3, 4});
  b.int64s("axes_time", {2});
  b.floats("pair_time", {1, 1, 7, 1, 1}, {0, 1, 2, 3, 4, 5, 6});
  b.floats("quarter", {}, {0.25f});
  b.floats("tiny", {}, {1e-12f});
  b.floats("epsilon", {}, {epsilon});
  b.floats("energy_scale", {}, {1.0f / full_motion_energy});
  b.floats("one", {}, {1.0f});
  b.int64s("slice_0", {0});
  b.int64s("slice_1", {1});
  b.int64s("slice_6", {6});
  b.int64s("slice_7", {7});
  b.int64s("slice_axis", {2});
  // Fine cells see small motions exactly; coarse cells keep fast strokes
  // (several fine cells a frame) from aliasing.
  std::vector<std::string> features = scale_features(b, 8, "fine_");
  for (const auto& f : scale_features(b, 16, "coarse_")) features.push_back(f);
  auto& concat = b.node("Concat", features, "features");
  OnnxBuilder::attr(concat, "axis", int64_t{1});

  if (!head) {
    b.op("Identity", {"features"}, "output");
    b.output("output", {1, feature_count});
    return b.serialise();
  }
  b.floats("w1", {feature_count, hidden_count}, head->w1);
  b.floats("b1", {hidden_count}, head->b1);
  b.floats("w2", {hidden_count, class_count}, head->w2);
  b.floats("b2", {class_count}, head->b2);
  const std::string hidden = b.op("Relu", {b.op("Add", {b.op("MatMul", {"features", "w1"}, "h0"), "b1"}, "h1")}, "hidden");
  const std::string logits = b.op("Add", {b.op("MatMul", {hidden, "w2"}, "l0"), "b2"}, "logits");
  auto& softmax = b.node("Softmax", {logits}, "output");
  OnnxBuilder::attr(softmax, "axis", int64_t{1});
  b.output("output", {1, class_count});
  return b.serialise();
}

}  // namespace tidemere::gesture
