// The reef's rocks beyond the live-rock boulder of reef_modules: each shape
// is its own draw batch of module kind 17, with its own stone, so the
// layouts can build outlines that do not all read as the same dome.
//
//   slab      bedded sandstone: two squared-off, eroded beds, flat-topped,
//             the upper one overhanging; wide and low, for shelves and lintels
//   pinnacle  a leaning stack of craggy, fluted limestone, tall and narrow
//   cobbles   a spill of angular fractured stones of several sizes
//
// Module space as for every reef module: base on y = 0, centred on the y
// axis, in tank units.
#pragma once

#include <cstdint>

#include "tools/asset_gen/mesh.h"

namespace tidemere::asset_gen {

enum class RockShape { slab, pinnacle, cobbles };

Mesh build_rock(RockShape shape);  // painted by paint_rock (reef_paint.h)

}  // namespace tidemere::asset_gen
