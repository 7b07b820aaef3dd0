// A small triangle rasteriser for painting: fills a triangle given in texel
// coordinates and hands every covered texel centre to a callback with the
// barycentric weights, so painters can interpolate their own attributes.
#pragma once

#include <functional>

#include "tools/asset_gen/vec_math.h"

namespace tidemere::asset_gen {

using TexelVisitor = std::function<void(int x, int y, float w0, float w1, float w2)>;

// Texels whose centre lies inside (or on an edge of) the triangle a, b, c,
// clipped to width x height.
void rasterise_triangle(Vec2 a, Vec2 b, Vec2 c, int width, int height, const TexelVisitor& visit);

}  // namespace tidemere::asset_gen
