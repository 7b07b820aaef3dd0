/*
 * Measures how open a range of triangles is and which way it faces, then judges from that whether
 * back faces may be culled. One pass welds vertices by position, counts directed edges and sums
 * signed volume; a second looks up each edge's reverse. The two predicates work only on these
 * figures, the coarse one also needing those of the full mesh.
 */
#include "render/closed_surface.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace tidemere {

namespace {

constexpr size_t vertex_stride = 36;

// Positions weld only when their bits match, so corners that are merely close stay separate and
// leave their edges open.
struct PositionKey {
  std::array<uint32_t, 3> bits;
  bool operator==(const PositionKey&) const = default;
};

struct PositionHash {
  size_t operator()(const PositionKey& k) const {
    return (static_cast<size_t>(k.bits[0]) * 73856093u) ^ (static_cast<size_t>(k.bits[1]) * 19349663u) ^
           (static_cast<size_t>(k.bits[2]) * 83492791u);
  }
};

}  // namespace

SurfaceClosure surface_closure(std::span<const uint8_t> vertices, std::span<const uint32_t> indices, uint32_t first,
                               uint32_t count) {
  const size_t vertex_count = vertices.size() / vertex_stride;
  if (count == 0 || count % 3 != 0 || static_cast<size_t>(first) + count > indices.size()) return {};
  std::unordered_map<PositionKey, uint32_t, PositionHash> welded;
  std::vector<std::array<float, 3>> points;
  auto point_id = [&](uint32_t index) {
    PositionKey key;
    std::memcpy(key.bits.data(), vertices.data() + static_cast<size_t>(index) * vertex_stride, 12);
    // Both zeros are one position.
    for (uint32_t& b : key.bits) {
      if (b == 0x80000000u) b = 0;
    }
    // The next free slot in points serves as the id, so ids index points directly. For a known
    // position emplace changes nothing and the earlier id is returned.
    const auto [it, added] = welded.emplace(key, static_cast<uint32_t>(points.size()));
    if (added) {
      std::array<float, 3> p;
      std::memcpy(p.data(), key.bits.data(), 12);
      points.push_back(p);
    }
    return it->second;
  };
  // Directed edge counts, keyed by (from, to).
  std::unordered_map<uint64_t, int> edges;
  double volume = 0;
  bool any = false;
  for (uint32_t i = first; i < first + count; i += 3) {
    uint32_t id[3];
    for (int k = 0; k < 3; ++k) {
      // Must come before point_id, which reads the vertex bytes without a check of its own.
      if (indices[i + k] >= vertex_count) return {};
      id[k] = point_id(indices[i + k]);
    }
    // Counting such a triangle would add an edge from a point to itself.
    if (id[0] == id[1] || id[1] == id[2] || id[0] == id[2]) continue;
    any = true;
    for (int k = 0; k < 3; ++k) {
      const uint64_t from = id[k], to = id[(k + 1) % 3];
      // The start goes in the high half and the end in the low half: 2 to 5 gives
      // 0x0000000200000005.
      ++edges[from << 32 | to];
    }
    const std::array<float, 3>& a = points[id[0]];
    const std::array<float, 3>& b = points[id[1]];
    const std::array<float, 3>& c = points[id[2]];
    // Adds six times the signed volume of the tetrahedron between the triangle and the origin. On
    // a closed surface the parts outside cancel; with openings the sum also depends on where the
    // origin lies.
    volume += static_cast<double>(a[0]) * (static_cast<double>(b[1]) * c[2] - static_cast<double>(b[2]) * c[1]) +
              static_cast<double>(a[1]) * (static_cast<double>(b[2]) * c[0] - static_cast<double>(b[0]) * c[2]) +
              static_cast<double>(a[2]) * (static_cast<double>(b[0]) * c[1] - static_cast<double>(b[1]) * c[0]);
  }
  if (!any) return {};
  size_t open = 0;
  for (const auto& [edge, n] : edges) {
    const uint64_t reverse = (edge << 32) | (edge >> 32);
    const auto it = edges.find(reverse);
    // Counts must agree, not just exist: an edge used twice one way and once the other makes both
    // directions open. A lone triangle has 3 open edges of 3, a closed tetrahedron 0 of 12.
    if (it == edges.end() || it->second != n) ++open;
  }
  SurfaceClosure closure;
  closure.open_edges = static_cast<double>(open) / static_cast<double>(edges.size());
  closure.open_count = open;
  closure.volume = volume / 6.0;
  return closure;
}

bool cull_back_faces(const SurfaceClosure& closure) { return closure.open_edges <= 0.12 && closure.volume > 0; }

bool cull_coarse_back_faces(const SurfaceClosure& full, const SurfaceClosure& coarse) {
  // Compares counts, not shares: 6 open edges of 100 in the full mesh and 6 of 40 in the coarse
  // one pass, though 0.15 is above the 0.12 limit.
  return cull_back_faces(full) && coarse.open_edges < 1 && coarse.open_count <= full.open_count && coarse.volume > 0;
}

}  // namespace tidemere
