// Reef layouts built in code, standing in for the asset pack's: an open tank
// and five arrangements of rocks, arches and coral heads on the floor, some of
// them of the inspected batch 9. Shared by the tests and the school tool.
#pragma once

#include <array>
#include <ostream>
#include <vector>

#include "life/reef_layout.h"
#include "life/vec3.h"

namespace tidemere {
inline std::ostream& operator<<(std::ostream& out, Vec3 v) { return out << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
}  // namespace tidemere

namespace tidemere::testing {

inline ReefModule make_module(uint32_t batch, std::array<float, 3> lo, std::array<float, 3> hi) {
  ReefModule m;
  m.batch = batch;
  m.model = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, (lo[0] + hi[0]) / 2, lo[1], (lo[2] + hi[2]) / 2, 1};
  m.tint = {1, 1, 1};
  m.box_min = lo;
  m.box_max = hi;
  return m;
}

// Six layouts: 0 open, 1 scattered rocks, 2 a central arch, 3 a crowded
// floor with the low spot in front, 4 tall pillars, 5 a wall along the back.
inline std::vector<ReefLayout> sample_layouts() {
  std::vector<ReefLayout> layouts(6);
  layouts[0].modules = {make_module(10, {0.5f, -0.02f, -0.44f}, {0.6f, 0.05f, -0.4f})};
  layouts[1].modules = {
      make_module(9, {-0.45f, 0.0f, -0.2f}, {-0.25f, 0.16f, 0.0f}),
      make_module(11, {0.1f, 0.0f, -0.3f}, {0.3f, 0.12f, -0.1f}),
      make_module(9, {0.3f, 0.0f, 0.05f}, {0.45f, 0.2f, 0.18f}),
      make_module(12, {-0.1f, 0.0f, 0.0f}, {0.02f, 0.09f, 0.12f}),
  };
  layouts[2].modules = {
      make_module(13, {-0.32f, 0.0f, -0.25f}, {-0.2f, 0.34f, -0.1f}),
      make_module(13, {0.2f, 0.0f, -0.25f}, {0.32f, 0.34f, -0.1f}),
      make_module(14, {-0.32f, 0.34f, -0.25f}, {0.32f, 0.42f, -0.1f}),
      make_module(9, {-0.05f, 0.0f, 0.05f}, {0.08f, 0.1f, 0.15f}),
  };
  for (int i = 0; i < 12; ++i) {
    const float x = -0.55f + 0.1f * i;
    const float z = (i % 2 == 0) ? -0.3f : 0.1f;
    layouts[3].modules.push_back(make_module(i % 3 == 0 ? 9 : 15, {x, 0.0f, z}, {x + 0.07f, 0.08f + 0.01f * (i % 4), z + 0.1f}));
  }
  layouts[4].modules = {
      make_module(16, {-0.4f, 0.0f, -0.1f}, {-0.34f, 0.48f, -0.04f}),
      make_module(16, {0.0f, 0.0f, -0.3f}, {0.06f, 0.5f, -0.24f}),
      make_module(16, {0.35f, 0.0f, 0.0f}, {0.41f, 0.45f, 0.06f}),
      make_module(9, {-0.15f, 0.0f, 0.1f}, {-0.02f, 0.13f, 0.2f}),
  };
  layouts[5].modules = {
      make_module(17, {-0.6f, 0.0f, -0.45f}, {0.6f, 0.3f, -0.33f}),
      make_module(9, {-0.2f, 0.0f, -0.05f}, {-0.05f, 0.11f, 0.07f}),
      make_module(18, {0.25f, 0.0f, -0.15f}, {0.4f, 0.2f, 0.0f}),
  };
  return layouts;
}

}  // namespace tidemere::testing
