// Colours and motifs of the seven clock faces.
#pragma once

#include "tools/clock_gen/clock_art.h"

namespace tidemere {

inline constexpr std::array<FaceTheme, clock_face_count> clock_face_themes = {{
    {{142, 104, 66}, {236, 222, 196}, {70, 48, 30}, 0},    // reef: driftwood and shell
    {{166, 98, 44}, {244, 214, 170}, {96, 52, 20}, 1},     // amber leaf bay
    {{74, 110, 62}, {222, 236, 208}, {38, 66, 34}, 2},     // water lily canopy
    {{108, 124, 140}, {226, 234, 240}, {52, 64, 80}, 3},   // silver rapids
    {{190, 160, 118}, {248, 236, 212}, {112, 84, 52}, 4},  // shell sands
    {{70, 116, 104}, {214, 240, 230}, {30, 70, 62}, 5},    // golden kelp forest
    {{80, 96, 140}, {220, 228, 252}, {40, 50, 92}, 6},     // moon jelly drift
}};

}  // namespace tidemere
