/*
 * Evaluates a TF.js graph on the CPU with plain loops over row-major tensors. One runner walks the
 * nodes in list order, finds their inputs in a map of values by reference, evaluates the node and
 * stores its outputs back in the map. With an input tensor supplied this computes the whole graph;
 * without one, the nodes that depend on it drop out and the constant part is left. The exporter
 * uses the first form for shapes and the second for folding. Unsupported operations and paddings
 * throw.
 */
#include "tools/model_convert/tf_reference.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "platform/error.h"

namespace tidemere::model {
namespace {

// Elements to skip per step along each axis, last axis fastest: [2, 3, 4] gives [12, 4, 1]. The
// signed counter lets ranks 0 and 1 pass without entering the loop.
std::vector<int64_t> strides_of(const std::vector<int64_t>& shape) {
  std::vector<int64_t> s(shape.size(), 1);
  for (int k = static_cast<int>(shape.size()) - 2; k >= 0; --k) s[k] = s[k + 1] * shape[k + 1];
  return s;
}

// Negative axes count from the end: -1 at rank 4 becomes 3. Callers that insert an axis pass the
// rank after insertion.
int64_t normalise_axis(int64_t axis, int64_t rank) {
  if (axis < 0) axis += rank;
  if (axis < 0 || axis >= rank) throw Error("Axis out of range");
  return axis;
}

// The result is filled with zeros.
Tensor like(ElementType type, std::vector<int64_t> shape) {
  return type == ElementType::float32 ? float_tensor(std::move(shape)) : int_tensor(std::move(shape));
}

// Both tensors must have the same element type, since the type of `from` decides which value list
// is used on both sides.
void copy_element(const Tensor& from, int64_t a, Tensor& to, int64_t b) {
  if (from.is_float()) to.f[b] = from.f[a];
  else to.i[b] = from.i[a];
}

// Element-wise binary operation with numpy broadcasting.
Tensor broadcast(const Tensor& a, const Tensor& b, const std::function<double(double, double)>& op) {
  // Types are not promoted; a graph has to contain an explicit Cast.
  if (a.type != b.type) throw Error("Mixed element types");
  const size_t rank = std::max(a.shape.size(), b.shape.size());
  std::vector<int64_t> sa(rank, 1), sb(rank, 1), out(rank, 1);
  // Shapes are aligned at their last axis and padded with 1 in front: [3] against [1, 8, 8, 3] is
  // treated as [1, 1, 1, 3].
  std::copy(a.shape.begin(), a.shape.end(), sa.begin() + (rank - a.shape.size()));
  std::copy(b.shape.begin(), b.shape.end(), sb.begin() + (rank - b.shape.size()));
  for (size_t k = 0; k < rank; ++k) {
    if (sa[k] != sb[k] && sa[k] != 1 && sb[k] != 1) throw Error("Shapes do not broadcast");
    out[k] = std::max(sa[k], sb[k]);
  }
  Tensor r = like(a.type, out);
  const auto so = strides_of(out), ta = strides_of(sa), tb = strides_of(sb);
  // Splits the flat index into coordinates and rebuilds an index per operand, where an axis of
  // size 1 stays at 0. For [2, 3] with [3], n = 5 is row 1, column 2, which gives ia = 5 and ib =
  // 2.
  for (int64_t n = 0; n < r.count(); ++n) {
    int64_t ia = 0, ib = 0, rest = n;
    for (size_t k = 0; k < rank; ++k) {
      const int64_t c = rest / so[k];
      rest %= so[k];
      ia += (sa[k] == 1 ? 0 : c) * ta[k];
      ib += (sb[k] == 1 ? 0 : c) * tb[k];
    }
    // Computed in double, which holds every int32 exactly; an integer result is truncated when
    // stored.
    const double v = op(a.at(ia), b.at(ib));
    if (r.is_float()) r.f[n] = static_cast<float>(v);
    else r.i[n] = static_cast<int32_t>(v);
  }
  return r;
}

// Works on the float values only; an int32 tensor has none and comes back unchanged.
Tensor unary(const Tensor& a, const std::function<float(float)>& op) {
  Tensor r = a;
  for (auto& v : r.f) v = op(v);
  return r;
}

// Only the leading pad is kept, because the convolution skips whatever falls outside the input at
// either end.
struct ConvGeometry {
  int64_t out = 0, pad_before = 0;
};

// SAME gives ceil(size / stride) outputs. Size 5, kernel 3, stride 2 gives 3 outputs, a total pad
// of 2 and 1 before; size 6 gives 3 outputs, a total of 1 and 0 before.
ConvGeometry geometry(int64_t size, int64_t kernel, int64_t stride, const std::string& padding) {
  ConvGeometry g;
  if (padding == "SAME") {
    g.out = (size + stride - 1) / stride;
    const int64_t total = std::max<int64_t>((g.out - 1) * stride + kernel - size, 0);
    g.pad_before = total / 2;  // the odd pixel goes after
  } else if (padding == "VALID") {
    // Counts the positions where the kernel fits entirely: size 7, kernel 3, stride 2 gives
    // (7-3+2)/2 = 3.
    g.out = (size - kernel + stride) / stride;
  } else {
    throw Error("Unsupported padding " + padding);
  }
  return g;
}

// NHWC convolution; depthwise when `depthwise` (filter [kh, kw, C, M], output
// channel c * M + m), else filter [kh, kw, C, O].
Tensor convolve(const GraphNode& node, const Tensor& x, const Tensor& w, bool depthwise) {
  const auto strides = attr_ints(node, "strides");
  const std::string padding = attr_string(node, "padding");
  // The exporter relies on this check when it writes dilations of 1.
  if (has_attr(node, "dilations")) {
    for (int64_t d : attr_ints(node, "dilations"))
      if (d != 1) throw Error("Dilated convolution is not supported");
  }
  const int64_t n = x.shape[0], h = x.shape[1], wd = x.shape[2], c = x.shape[3];
  const int64_t kh = w.shape[0], kw = w.shape[1];
  // The loops below index the filter by the input's channel count, so a mismatch would read wrong
  // or out-of-range weights.
  if (w.shape[2] != c) throw Error("Filter depth mismatch at " + node.name);
  const int64_t m = w.shape[3];
  const int64_t oc = depthwise ? c * m : m;
  const auto gy = geometry(h, kh, strides[1], padding), gx = geometry(wd, kw, strides[2], padding);
  Tensor out = float_tensor({n, gy.out, gx.out, oc});
  for (int64_t b = 0; b < n; ++b)
    for (int64_t oy = 0; oy < gy.out; ++oy)
      for (int64_t ox = 0; ox < gx.out; ++ox) {
        // Points at the channels of one output pixel. They start at zero, so the kernel loops can
        // add straight into them.
        float* o = &out.f[((b * gy.out + oy) * gx.out + ox) * oc];
        for (int64_t ky = 0; ky < kh; ++ky) {
          const int64_t iy = oy * strides[1] + ky - gy.pad_before;
          // Positions outside the input are skipped, which equals padding with zeros.
          if (iy < 0 || iy >= h) continue;
          for (int64_t kx = 0; kx < kw; ++kx) {
            const int64_t ix = ox * strides[2] + kx - gx.pad_before;
            if (ix < 0 || ix >= wd) continue;
            const float* in = &x.f[((b * h + iy) * wd + ix) * c];
            const float* f = &w.f[(ky * kw + kx) * c * m];
            // Each input channel feeds only its own m outputs: with m = 2, channel 1 adds to
            // outputs 2 and 3.
            if (depthwise) {
              for (int64_t ci = 0; ci < c; ++ci)
                for (int64_t mi = 0; mi < m; ++mi) o[ci * m + mi] += in[ci] * f[ci * m + mi];
            } else {
              // The filter stores output channels innermost, so one input value is spread over a
              // contiguous run of weights.
              for (int64_t ci = 0; ci < c; ++ci) {
                const float v = in[ci];
                const float* fr = f + ci * m;
                for (int64_t co = 0; co < m; ++co) o[co] += v * fr[co];
              }
            }
          }
        }
      }
  return out;
}

// Runs the plain convolution, then applies the fused operations to its result in the order listed.
Tensor fused_convolution(const GraphNode& node, const std::vector<const Tensor*>& in, bool depthwise) {
  Tensor out = convolve(node, *in[0], *in[1], depthwise);
  const auto ops = has_attr(node, "fused_ops") ? attr_strings(node, "fused_ops") : std::vector<std::string>{};
  // Inputs 0 and 1 are image and filter; a fused bias takes the next one.
  size_t arg = 2;
  const int64_t oc = out.shape[3];
  for (const auto& op : ops) {
    if (op == "BiasAdd") {
      if (arg >= in.size()) throw Error("Fused bias without its argument at " + node.name);
      const Tensor& bias = *in[arg++];
      // Channels are the last axis, so k % oc is the channel of element k. The bias needs one
      // value per output channel.
      for (int64_t k = 0; k < out.count(); ++k) out.f[k] += bias.f[k % oc];
    } else if (op == "Relu") {
      for (auto& v : out.f) v = std::max(v, 0.0f);
    } else if (op == "Relu6") {
      for (auto& v : out.f) v = std::clamp(v, 0.0f, 6.0f);
    } else {
      throw Error("Unsupported fused operation " + op + " at " + node.name);
    }
  }
  return out;
}

// Works out the two source rows or columns and the blend factor per output position first, then
// mixes four pixels for each output value.
Tensor resize_bilinear(const GraphNode& node, const Tensor& x, const Tensor& size) {
  const bool half_pixel = attr_bool(node, "half_pixel_centers", false);
  const bool align = attr_bool(node, "align_corners", false);
  const int64_t n = x.shape[0], h = x.shape[1], w = x.shape[2], c = x.shape[3];
  const int64_t oh = static_cast<int64_t>(size.at(0)), ow = static_cast<int64_t>(size.at(1));
  // Input pixels per output pixel. With align_corners the end pixels coincide, so 4 to 7 gives 3/6
  // = 0.5; the test for out > 1 avoids dividing by zero.
  auto scale = [&](int64_t in, int64_t out) {
    return align && out > 1 ? double(in - 1) / double(out - 1) : double(in) / double(out);
  };
  const double sy = scale(h, oh), sx = scale(w, ow);
  struct Tap {
    int64_t lo, hi;
    double t;
  };
  // Going from 2 to 4 with half pixels, s = 0.5: output 0 lies at -0.25, where both neighbours
  // clamp to 0 and the factor no longer matters; output 1 lies at 0.25 and takes 0.25 of pixel 1;
  // output 3 lies at 1.25 and clamps to pixel 1.
  auto taps = [&](int64_t out, int64_t in, double s) {
    std::vector<Tap> r(out);
    for (int64_t k = 0; k < out; ++k) {
      const double p = half_pixel ? (k + 0.5) * s - 0.5 : k * s;
      const double fl = std::floor(p);
      r[k] = {std::max<int64_t>(static_cast<int64_t>(fl), 0), std::min<int64_t>(static_cast<int64_t>(std::ceil(p)), in - 1),
              p - fl};
    }
    return r;
  };
  const auto ty = taps(oh, h, sy), tx = taps(ow, w, sx);
  Tensor out = float_tensor({n, oh, ow, c});
  for (int64_t b = 0; b < n; ++b)
    for (int64_t y = 0; y < oh; ++y)
      for (int64_t xo = 0; xo < ow; ++xo)
        for (int64_t ch = 0; ch < c; ++ch) {
          auto at = [&](int64_t yy, int64_t xx) { return double(x.f[((b * h + yy) * w + xx) * c + ch]); };
          // Blends along x in the upper and lower source rows, then between the two along y.
          const double top = at(ty[y].lo, tx[xo].lo) + (at(ty[y].lo, tx[xo].hi) - at(ty[y].lo, tx[xo].lo)) * tx[xo].t;
          const double bottom = at(ty[y].hi, tx[xo].lo) + (at(ty[y].hi, tx[xo].hi) - at(ty[y].hi, tx[xo].lo)) * tx[xo].t;
          out.f[((b * oh + y) * ow + xo) * c + ch] = static_cast<float>(top + (bottom - top) * ty[y].t);
        }
  return out;
}

// The values keep their order; only the shape is replaced.
Tensor reshape(const Tensor& x, const Tensor& shape_tensor) {
  auto shape = as_int64(shape_tensor);
  int64_t known = 1, unknown = -1;
  for (size_t k = 0; k < shape.size(); ++k) {
    if (shape[k] == -1) unknown = static_cast<int64_t>(k);
    else known *= shape[k];
  }
  // The entry of -1 takes what the others leave: 12 elements reshaped to [3, -1] give 12/3 = 4. If
  // the known sizes multiply to 0 it becomes 0 instead of dividing by zero.
  if (unknown >= 0) shape[unknown] = known ? x.count() / known : 0;
  Tensor r = x;
  r.shape = shape;
  // Also catches an inferred size that was rounded down, such as 10 elements into [3, -1].
  if (r.count() != x.count()) throw Error("Reshape changes the element count");
  return r;
}

// Removes the searched axis from the shape and returns int32 positions along it.
Tensor arg_max(const Tensor& x, int64_t axis) {
  axis = normalise_axis(axis, static_cast<int64_t>(x.shape.size()));
  std::vector<int64_t> shape = x.shape;
  const int64_t len = shape[axis];
  shape.erase(shape.begin() + axis);
  Tensor r = int_tensor(shape);
  // Views the tensor as outer x len x inner around the axis: [1, 4, 4, 17] with axis 1 is 1 x 4 x
  // 68. join() and unstack() use the same split.
  int64_t inner = 1;
  for (size_t k = axis + 1; k < x.shape.size(); ++k) inner *= x.shape[k];
  const int64_t outer = x.count() / (len * inner);
  for (int64_t o = 0; o < outer; ++o)
    for (int64_t in = 0; in < inner; ++in) {
      int64_t best = 0;
      // The strict comparison keeps the lowest index on ties, so an all-zero input gives 0.
      for (int64_t k = 1; k < len; ++k)
        if (x.at((o * len + k) * inner + in) > x.at((o * len + best) * inner + in)) best = k;
      r.i[o * inner + in] = static_cast<int32_t>(best);
    }
  return r;
}

// Stack (insert a new axis) or concatenate along an existing one.
Tensor join(const std::vector<const Tensor*>& parts, int64_t axis, bool new_axis) {
  // Takes type and remaining sizes from the first part, so there must be at least one and the
  // others have to agree with it.
  std::vector<int64_t> base = parts[0]->shape;
  // Normalised against the rank after insertion, so an axis of -1 appends the new axis at the end.
  if (new_axis) base.insert(base.begin() + normalise_axis(axis, base.size() + 1), 1);
  axis = normalise_axis(axis, static_cast<int64_t>(base.size()));
  std::vector<int64_t> out = base;
  out[axis] = 0;
  for (const Tensor* p : parts) out[axis] += new_axis ? 1 : p->shape[axis];
  Tensor r = like(parts[0]->type, out);
  int64_t inner = 1, outer = 1;
  for (size_t k = axis + 1; k < out.size(); ++k) inner *= out[k];
  for (int64_t k = 0; k < axis; ++k) outer *= out[k];
  int64_t offset = 0;
  for (const Tensor* p : parts) {
    const int64_t len = new_axis ? 1 : p->shape[axis];
    // Joining [2, 3] and [2, 1] along axis 1 gives [2, 4]. The second part has offset 3, so its
    // row 1 lands at (1*4+3)*1 = 7.
    for (int64_t o = 0; o < outer; ++o)
      for (int64_t k = 0; k < len * inner; ++k) copy_element(*p, o * len * inner + k, r, (o * out[axis] + offset) * inner + k);
    offset += len;
  }
  return r;
}

// Returns one tensor per position along the axis, in order; run_nodes() files them as the node's
// numbered outputs.
std::vector<Tensor> unstack(const Tensor& x, int64_t axis) {
  axis = normalise_axis(axis, static_cast<int64_t>(x.shape.size()));
  std::vector<int64_t> shape = x.shape;
  const int64_t len = shape[axis];
  shape.erase(shape.begin() + axis);
  int64_t inner = 1;
  for (size_t k = axis + 1; k < x.shape.size(); ++k) inner *= x.shape[k];
  const int64_t outer = x.count() / (len * inner);
  std::vector<Tensor> out;
  for (int64_t s = 0; s < len; ++s) {
    Tensor r = like(x.type, shape);
    // For [2, 3] and axis 1, slice 2 collects the elements 2 and 5.
    for (int64_t o = 0; o < outer; ++o)
      for (int64_t k = 0; k < inner; ++k) copy_element(x, (o * len + s) * inner + k, r, o * inner + k);
    out.push_back(std::move(r));
  }
  return out;
}

// The last axis of indices holds coordinate tuples for the leading axes of params; the remaining
// axes are copied whole. Params [1, 8, 8, 34] with indices [17, 3] give [17, 34].
Tensor gather_nd(const Tensor& params, const Tensor& indices) {
  const int64_t depth = indices.shape.back();
  std::vector<int64_t> out(indices.shape.begin(), indices.shape.end() - 1);
  int64_t slice = 1;
  for (size_t k = depth; k < params.shape.size(); ++k) {
    out.push_back(params.shape[k]);
    slice *= params.shape[k];
  }
  const auto ps = strides_of(params.shape);
  Tensor r = like(params.type, out);
  const int64_t lookups = indices.count() / depth;
  for (int64_t l = 0; l < lookups; ++l) {
    int64_t base = 0;
    for (int64_t d = 0; d < depth; ++d) {
      const int64_t v = static_cast<int64_t>(indices.at(l * depth + d));
      // Negative indices are not counted from the end; they throw like those past it.
      if (v < 0 || v >= params.shape[d]) throw Error("Gather index out of range");
      base += v * ps[d];
    }
    for (int64_t k = 0; k < slice; ++k) copy_element(params, base + k, r, l * slice + k);
  }
  return r;
}

Tensor cast(const GraphNode& node, const Tensor& x) {
  const std::string to = node.attr.at("DstT").at("type").get<std::string>();
  Tensor r;
  r.shape = x.shape;
  if (to == "DT_FLOAT") {
    r.type = ElementType::float32;
    r.f.resize(x.count());
    for (int64_t k = 0; k < x.count(); ++k) r.f[k] = static_cast<float>(x.at(k));
  } else if (to == "DT_INT32") {
    r.type = ElementType::int32;
    r.i.resize(x.count());
    // Rounds towards zero, so -1.7 becomes -1.
    for (int64_t k = 0; k < x.count(); ++k) r.i[k] = static_cast<int32_t>(std::trunc(x.at(k)));
  } else {
    throw Error("Unsupported cast to " + to);
  }
  return r;
}

}  // namespace

// Computes one node from inputs given in the node's own order and returns its outputs in order.
// Missing inputs and unknown operations throw.
std::vector<Tensor> evaluate_node(const GraphNode& node, const std::vector<const Tensor*>& in) {
  const std::string& op = node.op;
  auto need = [&](size_t count) {
    if (in.size() < count) throw Error("Node " + node.name + " has too few inputs");
  };
  if (op == "Identity") return {*in.at(0)};
  if (op == "Cast") return {cast(node, *in.at(0))};
  if (op == "AddV2" || op == "Add") return {broadcast(*in.at(0), *in.at(1), [](double a, double b) { return a + b; })};
  if (op == "Sub") return {broadcast(*in.at(0), *in.at(1), [](double a, double b) { return a - b; })};
  if (op == "Mul") return {broadcast(*in.at(0), *in.at(1), [](double a, double b) { return a * b; })};
  if (op == "RealDiv") return {broadcast(*in.at(0), *in.at(1), [](double a, double b) { return a / b; })};
  // Floors the double quotient for integers too, so -7 and 2 give -4 and not the truncated -3.
  if (op == "FloorDiv") return {broadcast(*in.at(0), *in.at(1), [](double a, double b) { return std::floor(a / b); })};
  if (op == "SquaredDifference")
    return {broadcast(*in.at(0), *in.at(1), [](double a, double b) { return (a - b) * (a - b); })};
  if (op == "Sqrt") return {unary(*in.at(0), [](float v) { return std::sqrt(v); })};
  if (op == "Sigmoid") return {unary(*in.at(0), [](float v) { return 1.0f / (1.0f + std::exp(-v)); })};
  if (op == "_FusedConv2D") return {fused_convolution(node, in, false)};
  if (op == "FusedDepthwiseConv2dNative") return {fused_convolution(node, in, true)};
  if (op == "DepthwiseConv2dNative") {
    need(2);
    return {convolve(node, *in[0], *in[1], true)};
  }
  if (op == "Conv2D") {
    need(2);
    return {convolve(node, *in[0], *in[1], false)};
  }
  if (op == "ResizeBilinear") return {resize_bilinear(node, *in.at(0), *in.at(1))};
  if (op == "Reshape") return {reshape(*in.at(0), *in.at(1))};
  if (op == "ArgMax") return {arg_max(*in.at(0), static_cast<int64_t>(in.at(1)->at(0)))};
  if (op == "Pack") return {join(in, attr_int(node, "axis"), true)};
  if (op == "ConcatV2") {
    need(2);
    // The last input is the axis and not a part to join.
    std::vector<const Tensor*> parts(in.begin(), in.end() - 1);
    return {join(parts, static_cast<int64_t>(in.back()->at(0)), false)};
  }
  if (op == "Unpack") return unstack(*in.at(0), attr_int(node, "axis"));
  if (op == "GatherNd") return {gather_nd(*in.at(0), *in.at(1))};
  if (op == "ExpandDims") {
    // Adding an axis of size 1 leaves the values in place, so a copy with a longer shape is
    // enough.
    Tensor r = *in.at(0);
    r.shape.insert(r.shape.begin() + normalise_axis(static_cast<int64_t>(in.at(1)->at(0)), r.shape.size() + 1), 1);
    return {r};
  }
  if (op == "Squeeze") {
    Tensor r = *in.at(0);
    std::vector<int64_t> dims = attr_ints(node, "squeeze_dims");
    std::vector<int64_t> shape;
    for (int64_t k = 0; k < static_cast<int64_t>(r.shape.size()); ++k) {
      // Listed dimensions may be negative, so they are normalised before the comparison.
      const bool listed = std::any_of(dims.begin(), dims.end(), [&](int64_t d) {
        return normalise_axis(d, static_cast<int64_t>(r.shape.size())) == k;
      });
      // An empty list drops each axis of size 1. A listed axis of another size throws, because
      // removing it would change the element count.
      if ((dims.empty() && r.shape[k] == 1) || listed) {
        if (r.shape[k] != 1) throw Error("Squeeze of a dimension that is not 1");
        continue;
      }
      shape.push_back(r.shape[k]);
    }
    r.shape = shape;
    return {r};
  }
  throw Error("Unsupported operation " + op + " at " + node.name);
}

namespace {

// Makes a single pass, so inputs must stand before their consumers. Of skip_unknown only its being
// empty or not matters: empty makes a missing input an error, otherwise the node is left out.
void run_nodes(const TfjsModel& model, TensorMap& values, const std::set<std::string>& skip_unknown) {
  for (const GraphNode& node : model.nodes) {
    if (node.op == "Const" || node.op == "Placeholder") continue;
    std::vector<const Tensor*> in;
    bool ready = true;
    for (const auto& ref : node.inputs) {
      // Output 0 is stored under the bare node name, so a reference to it is reduced to that name
      // first.
      const auto it = values.find(split_output_ref(ref).second == 0 ? split_output_ref(ref).first : ref);
      if (it == values.end()) {
        ready = false;
        break;
      }
      // The pointers refer into the map; nothing is stored there until the node has been
      // evaluated.
      in.push_back(&it->second);
    }
    if (!ready) {
      if (skip_unknown.empty()) throw Error("Node " + node.name + " runs before its inputs");
      // The node's outputs stay absent from the map, so its consumers are skipped in turn and
      // everything that depends on the input drops out.
      continue;
    }
    auto outputs = evaluate_node(node, in);
    for (size_t k = 0; k < outputs.size(); ++k)
      values[k == 0 ? node.name : node.name + ":" + std::to_string(k)] = std::move(outputs[k]);
  }
}

}  // namespace

// The result holds the weights, the input and the outputs of the evaluated nodes, under the keys
// the exporter looks up.
TensorMap evaluate_graph(const TfjsModel& model, const Tensor& input) {
  TensorMap values(model.weights.begin(), model.weights.end());
  values[model.input_name] = input;
  run_nodes(model, values, {});
  return values;
}

// The input is not put into the map, which is what stops the evaluation at nodes that need it. The
// weights are part of the result, so the exporter finds them there like other folded values.
TensorMap fold_constants(const TfjsModel& model) {
  TensorMap values(model.weights.begin(), model.weights.end());
  run_nodes(model, values, {model.input_name});
  return values;
}

}  // namespace tidemere::model
