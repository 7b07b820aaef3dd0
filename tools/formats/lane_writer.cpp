/*
 * Splits an array of equal-sized elements into lanes, one per 4-byte column, each stored as a mode
 * byte and its coded values. encode_lanes uses the modes it is given or asks choose_lane_modes,
 * which tries each mode through encode_lane and keeps the one with the lowest entropy estimate.
 * Coding does not shrink the data; it rearranges the bytes so that a later compressor does better.
 * Lane 0 doubles as the reference that other lanes may be coded against.
 */
#include "tools/formats/lane_writer.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "tools/formats/byte_writer.h"

namespace tidemere {
namespace {

uint32_t load_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The fixed-point integers of a float lane at exponent e, when every value
// comes back bit for bit (so -0, NaN, infinities and fractions finer than
// 2^-e rule the exponent out).
std::optional<std::vector<uint32_t>> fixed_point(const std::vector<uint32_t>& values, int e) {
  std::vector<uint32_t> ints(values.size());
  const double up = std::ldexp(1.0, e), down = std::ldexp(1.0, -e);
  for (size_t i = 0; i < values.size(); ++i) {
    float f;
    std::memcpy(&f, &values[i], 4);
    if (!std::isfinite(f)) return std::nullopt;
    const double q = double(f) * up;
    // At e = 2 the value 1.25 becomes 5, while at e = 1 it is 2.5 and fails. The range test also
    // keeps the cast to int32_t defined.
    if (q != std::floor(q) || q < -2147483648.0 || q > 2147483647.0) return std::nullopt;
    const int32_t qi = int32_t(q);
    const float back = float(double(qi) * down);
    uint32_t bits;
    std::memcpy(&bits, &back, 4);
    // Compares bits, not floats: -0 turns into integer 0 and comes back as +0, which a float
    // comparison would accept.
    if (bits != values[i]) return std::nullopt;
    ints[i] = uint32_t(qi);
  }
  return ints;
}

// Puts all the low bytes first, then the next bytes up, so small codes leave long runs of zeros:
// 0x0102 and 0x0304 become 02 04 01 03 and four zeros.
void append_planes(std::vector<uint8_t>& out, const std::vector<uint32_t>& codes) {
  for (int j = 0; j < 4; ++j)
    for (uint32_t u : codes) out.push_back(uint8_t(u >> (8 * j)));
}

// The first value is coded against 0. Unsigned subtraction wraps, so a falling step is a small
// negative number that zigzag folds into a small code: 10, 12, 11 differ by 10, 2, -1 and give 20,
// 4, 1.
std::vector<uint32_t> deltas(const std::vector<uint32_t>& values) {
  std::vector<uint32_t> codes(values.size());
  uint32_t previous = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    codes[i] = zigzag_encode(values[i] - previous);
    previous = values[i];
  }
  return codes;
}

// Order-0 entropy in bits of a byte run, the estimate of how well it packs.
double entropy_bits(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  size_t histogram[256] = {};
  for (size_t i = 0; i < size; ++i) ++histogram[bytes[i]];
  double bits = 0;
  // A run of one repeated byte costs 0 bits, and 8 bytes split evenly between two values cost 8.
  // Absent values are skipped because log2(0) is not finite.
  for (size_t count : histogram)
    if (count) bits -= double(count) * std::log2(double(count) / double(size));
  return bits;
}

// Plain keeps whole words together and is measured as one run. The other modes are measured plane
// by plane, so a plane of zeros adds nothing. The exponent byte makes FixedFloat's head one byte
// longer.
double lane_cost(const std::vector<uint8_t>& lane, LaneMode mode, size_t count) {
  const size_t head = mode == LaneMode::FixedFloat ? 2 : 1;
  double bits = 8.0 * head;
  if (mode == LaneMode::Plain) return bits + entropy_bits(lane.data() + head, 4 * count);
  for (size_t j = 0; j < 4; ++j) bits += entropy_bits(lane.data() + head + j * count, count);
  return bits;
}

std::vector<uint32_t> lane_values(const std::vector<uint8_t>& bytes, size_t element_size, size_t lane) {
  const size_t count = bytes.size() / element_size;
  std::vector<uint32_t> values(count);
  for (size_t i = 0; i < count; ++i) values[i] = load_u32(bytes.data() + i * element_size + lane * 4);
  return values;
}

void check_dimensions(const std::vector<uint8_t>& bytes, size_t element_size) {
  if (element_size == 0 || element_size % 4 != 0 || bytes.size() % element_size != 0)
    throw std::invalid_argument("lane coding needs whole elements of a multiple of 4 bytes");
}

}  // namespace

std::optional<std::vector<uint8_t>> encode_lane(const std::vector<uint32_t>& values,
                                               const std::vector<uint32_t>& lane_zero, bool is_lane_zero,
                                               LaneMode mode) {
  std::vector<uint8_t> out;
  out.reserve(2 + 4 * values.size());
  out.push_back(uint8_t(mode));
  switch (mode) {
    case LaneMode::Plain:
      for (uint32_t v : values) append_u32(out, v);
      return out;
    case LaneMode::Planes:
      append_planes(out, values);
      return out;
    case LaneMode::Delta:
      append_planes(out, deltas(values));
      return out;
    case LaneMode::LaneZero: {
      // Coded against itself, lane 0 would be all zeros and its values lost.
      if (is_lane_zero || lane_zero.size() != values.size()) return std::nullopt;
      std::vector<uint32_t> codes(values.size());
      for (size_t i = 0; i < values.size(); ++i) codes[i] = zigzag_encode(values[i] - lane_zero[i]);
      append_planes(out, codes);
      return out;
    }
    case LaneMode::FixedFloat:
      // The smallest exponent that fits keeps the integers small: 0.5 and 1.25 fail at 0 and 1,
      // and at 2 become 2 and 5.
      for (int e = 0; e <= max_lane_exponent; ++e) {
        if (auto ints = fixed_point(values, e)) {
          out.push_back(uint8_t(e));
          append_planes(out, deltas(*ints));
          return out;
        }
      }
      return std::nullopt;
  }
  return std::nullopt;
}

std::vector<LaneMode> choose_lane_modes(const std::vector<uint8_t>& bytes, size_t element_size) {
  check_dimensions(bytes, element_size);
  const size_t lanes = element_size / 4, count = bytes.size() / element_size;
  const std::vector<uint32_t> zero = lane_values(bytes, element_size, 0);
  std::vector<LaneMode> modes(lanes, LaneMode::Planes);
  for (size_t k = 0; k < lanes; ++k) {
    const std::vector<uint32_t> values = k == 0 ? zero : lane_values(bytes, element_size, k);
    double best = INFINITY;
    for (uint8_t m = 0; m <= max_lane_mode; ++m) {
      const auto lane = encode_lane(values, zero, k == 0, LaneMode(m));
      // A mode that cannot hold the lane drops out. Planes can hold any lane, so there is always a
      // result.
      if (!lane) continue;
      const double cost = lane_cost(*lane, LaneMode(m), count);
      if (cost < best) {
        best = cost;
        modes[k] = LaneMode(m);
      }
    }
  }
  return modes;
}

std::vector<uint8_t> encode_lanes(const std::vector<uint8_t>& bytes, size_t element_size,
                                  const std::vector<LaneMode>& modes) {
  check_dimensions(bytes, element_size);
  const size_t lanes = element_size / 4;
  const std::vector<LaneMode> chosen = modes.empty() ? choose_lane_modes(bytes, element_size) : modes;
  if (chosen.size() != lanes) throw std::invalid_argument("one lane mode per lane");
  const std::vector<uint32_t> zero = lane_values(bytes, element_size, 0);
  std::vector<uint8_t> out;
  for (size_t k = 0; k < lanes; ++k) {
    const auto lane = encode_lane(k == 0 ? zero : lane_values(bytes, element_size, k), zero, k == 0, chosen[k]);
    // Reached only with forced modes, since choose_lane_modes returns modes that encoded the same
    // lane.
    if (!lane) throw std::invalid_argument("lane mode cannot represent the lane");
    out.insert(out.end(), lane->begin(), lane->end());
  }
  return out;
}

}  // namespace tidemere
