/*
 * Draws the bubbles with one instanced call that binds no buffers, and works out a single bubble's
 * place on the CPU. Drawing sets the pipeline, then empty bindings, then two uniform blocks built
 * from the frame's view. A bubble's state follows from its instance number, the time and the
 * plume's origin alone, so nothing is stored between frames.
 */
#include "render/bubble_plume.h"

#include <algorithm>
#include <cmath>

namespace tidemere {

namespace {

constexpr float plume_x[6] = {-0.7f, 0.69f, 0.72f, -0.69f, -0.71f, 0.69f};

// Does not clamp, so callers must pass 0..1.
float smooth01(float x) { return x * x * (3 - 2 * x); }

float fract(float x) { return x - std::floor(x); }

float bubble_hash(float k, float o) { return fract(std::sin((k + o) * 87.13f + 1.57f) * 1743.33f); }

}  // namespace

float plume_origin_x(int layout, float aspect) {
  // At aspect 0.5 the limit is about 0.207, so layout 0 moves from -0.7 to -0.207; at 16:9 it is
  // about 0.736 and no entry moves.
  const float limit = aspect * camera_half_fov * 2.32f * 0.91f;
  return std::clamp(plume_x[std::clamp(layout, 0, 5)], -limit, limit);
}

PlumeFrame plume_frame(const FrameView& view, int layout) {
  PlumeFrame f{};
  std::copy(view.camera_vp.begin(), view.camera_vp.end(), f.plume_vp);
  f.plume_right_time[0] = camera_right.x;
  f.plume_right_time[1] = camera_right.y;
  f.plume_right_time[2] = camera_right.z;
  f.plume_right_time[3] = view.clock;
  f.plume_up_origin[0] = camera_up.x;
  f.plume_up_origin[1] = camera_up.y;
  f.plume_up_origin[2] = camera_up.z;
  f.plume_up_origin[3] = plume_origin_x(layout, view.aspect);
  return f;
}

BubbleLighting bubble_lighting(const FrameView& view) {
  return {{view.light.x, view.light.y, view.light.z, view.night}};
}

BubbleState bubble_state(int instance, float t, float x0) {
  const float k = static_cast<float>(instance);
  const float h0 = bubble_hash(k, 1), h1 = bubble_hash(k, 69), h2 = bubble_hash(k, 24);
  // The phase climbs from 0 to 1 and wraps, which restarts the bubble at the bottom; h1 staggers
  // the bubbles.
  const float p = fract(t * (0.18f + 0.2f * h0) + h1);
  BubbleState b;
  // Fades in over the first 1.8% of the rise and out over the last 2.8%, which hides the jump when
  // the phase wraps.
  b.visibility = (1 - smooth01(std::max(0.0f, (p - 0.972f) / 0.028f))) * smooth01(std::min(1.0f, p / 0.018f));
  const float w = h0 * h0 * std::sin(7.6f * t + 11.685f * p + k + 1);
  b.centre.x = x0 + (h2 - 0.5f) * (0.018f + 0.045f * p) + 0.008f * std::sin(0.81f * t + 6.765f * p + k + 1) +
               0.014f * p + 0.0034f * p * w;
  b.centre.y = 0.004f + 0.615f * p;
  b.centre.z = -0.48f + 0.087f * (h1 - 0.5f) + 0.012f * std::sin(7.995f * p + 0.83f * (k + 1));
  // h0 also sets the rise rate, so larger bubbles climb faster; squaring it makes small ones more
  // common.
  b.radius = (0.86f + 0.3f * p) * (0.00146f + 0.0048f * h0 * h0);
  return b;
}

void draw_bubble_plume(const GpuScene& scene, int layout, const FrameView& view) {
  const ReefPipelines& p = scene.pipelines;
  gpu::apply_pipeline(p.bubble);
  gpu::apply_bindings({});
  const PlumeFrame frame = plume_frame(view, layout);
  const BubbleLighting light = bubble_lighting(view);
  gpu::apply_uniforms(0, {&frame, sizeof(frame)});
  gpu::apply_uniforms(1, {&light, sizeof(light)});
  gpu::draw(0, 6, plume_bubble_count);
}

}  // namespace tidemere
