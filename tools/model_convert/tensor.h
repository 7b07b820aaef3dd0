// A plain host tensor for the model tools: a shape, an element type and the
// values, float or integer. Big enough for what a graph of a pose network
// holds; no views, no broadcasting objects, no device.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tidemere::model {

enum class ElementType { float32, int32 };

struct Tensor {
  ElementType type = ElementType::float32;
  std::vector<int64_t> shape;  // empty = scalar
  std::vector<float> f;        // values when type is float32
  std::vector<int32_t> i;      // values when type is int32

  int64_t count() const {
    int64_t n = 1;
    for (int64_t d : shape) n *= d;
    return n;
  }
  bool is_float() const { return type == ElementType::float32; }
  // Every value as a double, whatever the element type: for the small index
  // and shape tensors that graphs compute with.
  double at(int64_t k) const { return is_float() ? f[k] : i[k]; }
};

inline Tensor float_tensor(std::vector<int64_t> shape) {
  Tensor t;
  t.shape = std::move(shape);
  t.f.assign(t.count(), 0.0f);
  return t;
}

inline Tensor int_tensor(std::vector<int64_t> shape) {
  Tensor t;
  t.type = ElementType::int32;
  t.shape = std::move(shape);
  t.i.assign(t.count(), 0);
  return t;
}

// The values of an integer (or integral float) tensor as 64-bit integers:
// shapes, axes and indices.
inline std::vector<int64_t> as_int64(const Tensor& t) {
  std::vector<int64_t> out(t.count());
  for (int64_t k = 0; k < t.count(); ++k) out[k] = static_cast<int64_t>(t.at(k));
  return out;
}

}  // namespace tidemere::model
