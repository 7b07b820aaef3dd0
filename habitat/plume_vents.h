// Where each habitat's bubble plume rises (layout x, top height, z, spread)
// and how many bubbles it holds.
#pragma once

#include <array>

namespace tidemere {

struct PlumeVent {
  std::array<float, 4> vent;
  int instances;
};

inline constexpr std::array<PlumeVent, 6> plume_vents{{
    {{606, 348, -80, 31}, 33},
    {{155, 339, -78, 38}, 37},
    {{579, 268, -85, 54}, 43},
    {{620, 258, -74, 39}, 39},
    {{109, 368, -97, 43}, 42},
    {{638, 403, -194, 30}, 32},
}};

}  // namespace tidemere
