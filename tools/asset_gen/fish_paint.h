// The painted skins of the reef fish. Pigment maps hold the display-encoded
// colour and the coverage in alpha; response maps hold, per texel:
// r gloss (specular strength), g ambient occlusion (1 open, lower in the
// grooves between scales and rays), b iridescence, a translucency (light
// through thin tissue).
#pragma once

#include "tools/asset_gen/fish_mesh.h"
#include "tools/asset_gen/image.h"

namespace tidemere::asset_gen {

struct FishSkin {
  Image body_pigment;
  Image body_response;
  Image fin_pigment;
  Image fin_response;
};

FishSkin paint_fish(const FishSpecies& species, const FishModel& model);

// Shared by every species' eyes: pupil, iris (white, tinted by the eye's
// vertex colour) and rim.
Image eye_pigment();
Image eye_response();

}  // namespace tidemere::asset_gen
