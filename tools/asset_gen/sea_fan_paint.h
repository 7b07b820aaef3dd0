// The sea fan's skin: a gorgonian's branching skeleton, forking from the
// holdfast toward the rim, with the fine net of cross-links between the
// branches and polyp specks along them. Alpha is the coverage that cuts
// the open water between the veins out of the fan's sheet.
#pragma once

#include "tools/asset_gen/reef_paint.h"

namespace tidemere::asset_gen {

// The fan sheet maps its model x, y to u = 2.2 x + 0.5, v = 1 - 2.2 y; its
// rim lies at radius fan_rim(angle) around the holdfast at height 0.012,
// stretched 1.05 times in y, over the angles 0.12 pi .. 0.88 pi.
float fan_rim(float angle);

ReefSkin paint_sea_fan(int size);

}  // namespace tidemere::asset_gen
