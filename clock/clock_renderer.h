// The clock furnishing and its time bubbles, drawn once per frame inside the
// main pass after the opaque scene: the bubbles (one instanced draw), the
// contact shadow and the painted face with its turning hands (two overlay
// quads). All three are depth-tested at the clock's depth, so animals pass
// in front of the clock and behind it; the face also writes that depth.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "clock/clock_pack.h"
#include "gpu/gpu.h"
#include "life/habitat_life.h"
#include "life/time_bubbles.h"
#include "overlay/overlay_renderer.h"

namespace tidemere {

// The bubbles' vertex-stage block.
struct BubblePath {
  std::array<float, 4> lift{};  // clock centre x, clock bottom y, highest text top, depth at the clock
  std::array<float, 4> lens{};  // one digit unit across and down (target fractions), 0, 0
  std::array<float, 4> flow{};  // epoch phase, epoch seed, column x - clock x, depth change
};
static_assert(sizeof(BubblePath) == 48);

// The bubbles' fragment-stage block.
struct AirMaterial {
  std::array<float, 4> sky{};
};
static_assert(sizeof(AirMaterial) == 16);

// What the options set: a fixed minute of the day (-1 = the local time) and
// whether the bubbles are hidden.
struct ClockOptions {
  int fixed_minute = -1;
  bool hide_bubbles = false;
  int language = 2;  // the applied interface language 1..6, picks the etch cell
};

struct ClockRenderer {
  gpu::Shader bubble_shader;
  gpu::Pipeline bubble_pipeline;
  gpu::Buffer instances;  // immutable, replaced on every rebuild
  int instance_count = 0;
  TimeBubbleSchedule schedule;
  ClockOptions options;
  ClockRect drawn{};  // the clock's rectangle in the last frame that drew it
  // The local time of day (hour, minute, second); replaceable for tests.
  std::function<std::array<int, 3>()> local_time;
};

// One frame's inputs.
struct ClockFrame {
  int width = 0;   // target size in pixels
  int height = 0;
  int scene = 0;   // 0..11
  float night = 0;
  float time = 0;  // scene time, seconds
  int language = 1;  // the applied language 1..6
};

gpu::ShaderDesc time_bubbles_shader_desc();
gpu::PipelineDesc time_bubbles_pipeline_desc(gpu::Shader shader, const gpu::Environment& display);
// The bubble shader and pipeline; "Cannot render bubble time" when the
// pipeline is not valid (what was made stays for release_clock_renderer).
void create_clock_renderer(ClockRenderer& renderer, const gpu::Environment& display);
// The instance buffer, the pipeline and the shader.
void release_clock_renderer(ClockRenderer& renderer);

// ---- Values ------------------------------------------------------------------

// Face 0 for the reef scenes 0..5, scene - 5 for the habitats 6..11.
size_t clock_face_index(int scene);
// The clock's depth: near the front of the reef, mid-water in a habitat.
float clock_depth(int scene);
// The clock's rectangle for a scene on a target, from the scene's face size.
ClockRect clock_rect(const ClockPack& pack, int scene, int width, int height);
// What the clock shows now: the fixed minute, else the local time.
ClockTime current_clock_time(const ClockRenderer& renderer);

// The contact shadow under the clock (not drawn in scene 11).
QuadRect contact_shadow_rect(const ClockRect& rect);
FurnishingMaterial contact_shadow_material(float night);
FurnishingMaterial clock_face_material(const ClockFace& face, size_t face_index, const ClockRect& rect,
                                       const ClockFrame& frame, const ClockTime& time);

// The column the bubble string is centred on, in target x.
float bubble_column_x(int scene, int width, int height, float digit_pixels);
BubblePath bubble_path(const ClockRect& rect, const ClockFrame& frame);
AirMaterial air_material(float night);

// Draws the bubbles (unless hidden), then in every scene but 11 the contact
// shadow, then the face. Rebuilds the bubble instances when their schedule
// says so. Nothing is drawn for a face the pack lacks.
void draw_clock(ClockRenderer& renderer, const ClockPack& pack, const OverlayRenderer& overlay,
                const ClockFrame& frame);

}  // namespace tidemere
