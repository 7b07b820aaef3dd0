// A plain software rendering of the generated content from the tank's
// camera, for looking at layouts and fish while working on them (the
// --preview option). Not the program's look: flat sun and ambient light,
// the sand from the grain map with the baked shadow, alpha-tested cut-outs
// and blended fins.
#pragma once

#include "tools/asset_gen/aquarium_content.h"
#include "tools/asset_gen/image.h"

namespace tidemere::asset_gen {

// Layout `layout` (0..5) with a few fish of every kind, width x height.
Image preview_layout(const AquariumContent& content, int layout, int width, int height);

// The six fish side by side at specimen size, seen from the side.
Image preview_fish_lineup(const AquariumContent& content, int width, int height);

}  // namespace tidemere::asset_gen
