// The uniform blocks of the reef programs as plain structs, byte for byte
// the std140 layout the shaders declare. Matrices are row-major for row
// vectors (row i at bytes 16 i .. 16 i + 15). The static_asserts pin every
// offset so a struct and its shader can never drift apart silently.
#pragma once

#include <cstddef>

namespace tidemere {

using Float4 = float[4];
using Float4x4 = float[16];

// object_frame (vertex, b0): one drawn object.
struct ObjectFrame {
  Float4x4 vp;           // _29_vp: view-projection of the pass
  Float4x4 model;        // _29_model
  Float4x4 spine[3];     // _29_spine: body-joint matrices (zero for non-fish)
  Float4 motion_time;    // _29_motion_time: x clock, yzw per-object motion
  Float4 object_info;    // _29_object_info: x class, yzw class values
};
static_assert(sizeof(ObjectFrame) == 352);
static_assert(offsetof(ObjectFrame, model) == 64);
static_assert(offsetof(ObjectFrame, spine) == 128);
static_assert(offsetof(ObjectFrame, motion_time) == 320);
static_assert(offsetof(ObjectFrame, object_info) == 336);

// surface_frame (fragment, b1): how one batch is shaded.
struct SurfaceFrame {
  Float4 material_factor;     // _621_material_factor
  Float4 eye_clock;           // _621_eye_clock
  Float4 optics;              // _621_optics
  Float4 grading;             // _621_grading
  Float4x4 light_projection;  // _621_light_projection
  Float4 surface_options;     // _621_surface_options
  Float4 tank_light;          // _621_tank_light
};
static_assert(sizeof(SurfaceFrame) == 160);
static_assert(offsetof(SurfaceFrame, eye_clock) == 16);
static_assert(offsetof(SurfaceFrame, optics) == 32);
static_assert(offsetof(SurfaceFrame, grading) == 48);
static_assert(offsetof(SurfaceFrame, light_projection) == 64);
static_assert(offsetof(SurfaceFrame, surface_options) == 128);
static_assert(offsetof(SurfaceFrame, tank_light) == 144);

// water_frame (fragment, b0): the water and sand pass.
struct WaterFrame {
  Float4 eye_t;                        // _609_eye_t
  Float4 right_aspect;                 // _609_right_aspect
  Float4 up_fov;                       // _609_up_fov
  Float4 forward_dir;                  // _609_forward_dir
  Float4x4 floor_light_projection;     // _609_floor_light_projection
  Float4x4 water_vp;                   // _609_water_vp
  Float4 water_options;                // _609_water_options
  Float4 water_light;                  // _609_water_light
  Float4 water_grade;                  // _609_water_grade
  Float4 sand_grade;                   // _609_sand_grade
};
static_assert(sizeof(WaterFrame) == 256);
static_assert(offsetof(WaterFrame, right_aspect) == 16);
static_assert(offsetof(WaterFrame, up_fov) == 32);
static_assert(offsetof(WaterFrame, forward_dir) == 48);
static_assert(offsetof(WaterFrame, floor_light_projection) == 64);
static_assert(offsetof(WaterFrame, water_vp) == 128);
static_assert(offsetof(WaterFrame, water_options) == 192);
static_assert(offsetof(WaterFrame, water_light) == 208);
static_assert(offsetof(WaterFrame, water_grade) == 224);
static_assert(offsetof(WaterFrame, sand_grade) == 240);

// caster_params (fragment, b1): _30_caster_factor of the shadow casters.
struct CasterParams {
  Float4 caster_factor;
};
static_assert(sizeof(CasterParams) == 16);

// filter_params (fragment, b0): _27_filter_axis of one blur pass.
struct FilterParams {
  Float4 filter_axis;
};
static_assert(sizeof(FilterParams) == 16);

// plume_frame (vertex, b0): the bubble plume.
struct PlumeFrame {
  Float4x4 plume_vp;         // _52_plume_vp
  Float4 plume_right_time;   // _52_plume_right_time
  Float4 plume_up_origin;    // _52_plume_up_origin
};
static_assert(sizeof(PlumeFrame) == 96);
static_assert(offsetof(PlumeFrame, plume_right_time) == 64);
static_assert(offsetof(PlumeFrame, plume_up_origin) == 80);

// bubble_lighting (fragment, b1): _105_bubble_light = (light, night).
struct BubbleLighting {
  Float4 bubble_light;
};
static_assert(sizeof(BubbleLighting) == 16);

}  // namespace tidemere
