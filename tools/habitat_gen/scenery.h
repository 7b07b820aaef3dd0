// The still parts of a habitat, laid out directly in habitat units (x
// -720..720 so wide screens stay filled, y -197..197 bottom to top, z toward
// the viewer): the painted backdrop, the bed, rocks, plants and the
// habitat's own pieces (leaves, lily pads, kelp, shells, light shafts).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/habitat_gen/model.h"

namespace tidemere::habitat_gen {

enum class BackdropStyle { Roots, Reeds, Boulders, Dunes, KelpWall, Open };

struct BackdropLook {
  BackdropStyle style = BackdropStyle::Open;
  uint32_t far = 0x203040;     // silhouette colour
  uint32_t ground = 0x605040;  // colour of the far ground
  float ground_height = 0.25f; // share of the picture the far ground takes
  uint32_t seed = 1;
};
Model backdrop_model(const BackdropLook& look, float depth);

enum class BedStyle { Leaf, Mud, Pebbles, Sand, Rocky, Silt };
// A place where the bed is raised so an animal rests on it: the bed passes
// through (x, height, z), stays level (or rises toward the back by `rise`
// per unit, under an animal that lies tipped) within `radius`, and falls
// away from there in a rounded slope down to its own shape.
struct Perch {
  float x = 0, z = 0, height = 0, radius = 30;
  float rise = 0;
};
struct BedLook {
  BedStyle style = BedStyle::Sand;
  uint32_t base = 0xc8b088, dark = 0x8a7050, light = 0xe8d8b0;
  float level = -170;  // height at the front edge
  float rise = 0.3f;   // how much the bed rises toward the back per unit of depth
  float hills = 30;    // how far the far edge wanders up and down, so it is not a ruled line
  uint32_t seed = 1;
  std::vector<Perch> perches;
};
// Raises the bed into mounds through the perches that are at most
// max_mound above its own shape; returns the perches too high for a mound,
// which stand on rocks instead (perch_rocks_model).
std::vector<Perch> shape_bed(BedLook& look, std::vector<Perch> perches, float max_mound);
// A boulder under every perch, its crown exactly at the perch height.
Model perch_rocks_model(const BedLook& bed, const std::vector<Perch>& perches, uint32_t colour, uint32_t moss,
                        uint32_t seed);
Model bed_model(const BedLook& look);
// Height of the bed at (x, z), for standing things on it.
float bed_height(const BedLook& look, float x, float z);

struct RockSpot {
  float x, z, size;
};
Model rocks_model(const BedLook& bed, const std::vector<RockSpot>& spots, uint32_t colour, uint32_t moss, uint32_t seed);

enum class BladeShape { Grass, Ribbon, Reed, Kelp };
struct PlantSpot {
  float x, z, height;
  int blades;
};
Model plants_model(const BedLook& bed, const std::vector<PlantSpot>& spots, BladeShape shape, uint32_t base,
                   uint32_t tip, uint32_t seed);

// Fallen leaves on the bed and a few drifting near the surface.
Model leaf_litter_model(const BedLook& bed, uint32_t seed);
// Lily pads seen from below at the surface, their stems down to the bed.
// One more stem rises through every hold point (lowest first), standing just
// behind it, for animals that climb it.
Model lily_pads_model(const BedLook& bed, const std::vector<V3>& holds, uint32_t seed);
// Giant kelp: tall golden stipes with blades and floats; one more stipe
// rises just behind every hold point for animals that cling to it.
Model kelp_model(const BedLook& bed, const std::vector<V3>& holds, uint32_t seed);
// Shells and sand dollars strewn over the bed.
Model shells_model(const BedLook& bed, uint32_t seed);
// Shafts of light from the surface, fading downward.
Model light_shafts_model(uint32_t kind, float depth, uint32_t colour, uint32_t seed);

}  // namespace tidemere::habitat_gen
