// The rising plume of air bubbles: one instanced draw of camera-facing
// quads whose motion the vertex stage computes from the instance and clock.
#pragma once

#include "render/camera.h"
#include "render/gpu_scene.h"
#include "render/uniforms.h"

namespace tidemere {

inline constexpr int plume_bubble_count = 110;

// Where the plume rises for a reef layout, pulled in on narrow screens so
// it stays in view.
float plume_origin_x(int layout, float aspect);
PlumeFrame plume_frame(const FrameView& view, int layout);
BubbleLighting bubble_lighting(const FrameView& view);

// The same maths as the plume vertex stage, for one bubble's centre and
// visibility; used to check the plume's place on screen.
struct BubbleState {
  Vec3 centre{};
  float visibility = 0;
  float radius = 0;
};
BubbleState bubble_state(int instance, float clock, float origin_x);

void draw_bubble_plume(const GpuScene& scene, int layout, const FrameView& view);

}  // namespace tidemere
