// Side-view fish: a lofted body with an eye, a tail and fins painted on one
// sheet through the body's middle, all from a small style record. The nose
// points along +x, the model is one unit long.
#pragma once

#include <cstdint>

#include "tools/habitat_gen/model.h"

namespace tidemere::habitat_gen {

enum class FishPattern { Plain, Bars, Band, Spots, Sheen };

struct FishStyle {
  float depth = 0.16f;      // largest half-height of the body
  float thickness = 0.45f;  // half-width as a share of the half-height
  float hump = 0.55f;       // where along the body (0 tail .. 1 nose) it is deepest
  float tail_span = 0.16f;  // half-height of the tail fin at its end
  float fork = 0.5f;        // 0 rounded .. 1 deeply forked
  float dorsal_start = 0.35f, dorsal_end = 0.62f, dorsal_height = 0.08f;
  float anal_start = 0.3f, anal_end = 0.45f, anal_height = 0.05f;
  float fin_alpha = 0.8f;
  uint32_t back = 0x556677, belly = 0xdddddd, fin = 0x889999, mark = 0x222222;
  FishPattern pattern = FishPattern::Plain;
  int marks = 3;
  uint32_t seed = 1;
  float sweep = 0;  // 0: dorsal and anal fins peak forward .. 1: swept back to a trailing point
};

Model fish_model(uint32_t kind, const FishStyle& style);

}  // namespace tidemere::habitat_gen
