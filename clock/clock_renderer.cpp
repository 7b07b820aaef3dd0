/*
 * Turns the time of day, the scene and the target size into one frame's clock: a blended instanced
 * draw of bubbles, then one or two overlay quads. Small value functions work out the rectangles,
 * depths and uniform blocks, and draw_clock passes them to the GPU. ClockRenderer carries the
 * state between frames, above all the instance buffer and the schedule that decides when it is
 * rebuilt. Without a bubble pipeline from create_clock_renderer the bubbles are skipped, but the
 * face is still drawn.
 */
#include "clock/clock_renderer.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "life/clock_placement.h"
#include "platform/error.h"
#include "shaders/time_bubbles_shader.h"

namespace tidemere {

namespace {

using gpu::ShaderStage;

constexpr int shadowless_scene = 11;  // the clock there hangs off the bottom edge: no shadow
// One column per scene, as a fraction of the width of a 16:9 target; bubble_column_x adapts it to
// other shapes.
constexpr std::array<float, 12> bubble_columns{0.53f, 0.41f, 0.62f, 0.56f, 0.39f, 0.57f,
                                               0.64f, 0.49f, 0.6f,  0.65f, 0.4f,  0.84f};
constexpr std::array<uint32_t, clock_face_count> face_inks{0xFFD294, 0xFFBF81, 0xB9E3B3, 0xC5DBED,
                                                           0xFFDAA3, 0x96DED4, 0xA7CAFF};
constexpr std::array<float, clock_face_count> face_accents{0, 0.24f, 0.15f, 0.23f, 0, 0.3f, 0.21f};

bool reef_scene(int scene) { return scene < 6; }

std::array<int, 3> local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

// An immutable buffer cannot be refilled, so the old one is destroyed and a new one made. The
// count is zeroed first: with no bubbles the function returns early, and draw_clock then skips the
// draw instead of using a dead buffer.
void rebuild_instances(ClockRenderer& r, int minute_of_day) {
  const std::vector<BubbleInstance> bubbles = build_time_bubbles(minute_of_day);
  if (r.instances.id) gpu::destroy_buffer(r.instances);
  r.instances = {};
  r.instance_count = 0;
  if (bubbles.empty()) return;
  gpu::BufferDesc desc;
  desc.usage = gpu::Usage::Immutable;
  desc.data = {bubbles.data(), bubbles.size() * sizeof(BubbleInstance)};
  desc.label = "time bubbles";
  r.instances = gpu::make_buffer(desc);
  r.instance_count = static_cast<int>(bubbles.size());
}

}  // namespace

gpu::ShaderDesc time_bubbles_shader_desc() {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::time_bubbles_shader_vertex;
  desc.fragment_source = shaders::time_bubbles_shader_fragment;
  // The slot numbers here must match draw_clock, which sends the path to block 0, the air to block
  // 1 and binds the relief to view 0.
  desc.uniform_blocks[0] = {ShaderStage::Vertex, 0, sizeof(BubblePath), "bubble_path"};
  desc.uniform_blocks[1] = {ShaderStage::Fragment, 1, sizeof(AirMaterial), "air_material"};
  desc.textures[0] = {ShaderStage::Fragment, 0};
  desc.samplers[0] = {ShaderStage::Fragment, 0};
  desc.pairs[0] = {ShaderStage::Fragment, 0, 0, "bubble_relief"};
  desc.label = "time_bubbles_shader";
  return desc;
}

gpu::PipelineDesc time_bubbles_pipeline_desc(gpu::Shader shader, const gpu::Environment& display) {
  gpu::PipelineDesc desc;
  desc.shader = shader;
  // The only buffer advances per instance. The six vertices of a bubble's quad have no data of
  // their own, so the shader has to derive the corners from the vertex index.
  desc.layout.buffers[0] = {static_cast<int>(sizeof(BubbleInstance)), true};
  desc.layout.attrs[0] = {0, 0, gpu::VertexFormat::Float4};
  desc.depth.pixel_format = display.depth_format;
  desc.depth.compare = gpu::CompareFunc::LessEqual;
  // Bubbles are hidden by nearer things in the scene but leave the depth alone, so overlapping
  // bubbles do not cut each other out.
  desc.depth.write_enabled = false;
  desc.colors[0].pixel_format = display.color_format;
  // Glass lightens what is behind it like a screen; the target's alpha stays.
  desc.colors[0].blend = {true, gpu::BlendFactor::OneMinusDstColor, gpu::BlendFactor::OneMinusSrcAlpha,
                          gpu::BlendFactor::Zero, gpu::BlendFactor::One};
  desc.sample_count = display.sample_count;
  desc.cull_mode = gpu::CullMode::None;
  desc.label = "time bubbles";
  return desc;
}

void create_clock_renderer(ClockRenderer& r, const gpu::Environment& display) {
  r.bubble_shader = gpu::make_shader(time_bubbles_shader_desc());
  r.bubble_pipeline = gpu::make_pipeline(time_bubbles_pipeline_desc(r.bubble_shader, display));
  if (gpu::query_pipeline_state(r.bubble_pipeline) != gpu::ResourceState::Valid) fail("Cannot render bubble time");
}

void release_clock_renderer(ClockRenderer& r) {
  if (r.instances.id) gpu::destroy_buffer(r.instances);
  if (r.bubble_pipeline.id) gpu::destroy_pipeline(r.bubble_pipeline);
  if (r.bubble_shader.id) gpu::destroy_shader(r.bubble_shader);
  r.instances = {};
  r.bubble_pipeline = {};
  r.bubble_shader = {};
  r.instance_count = 0;
  // The schedule is reset together with the buffer it describes; options and local_time are kept.
  r.schedule = {};
}

size_t clock_face_index(int scene) { return scene >= 6 ? static_cast<size_t>(scene - 5) : 0; }

float clock_depth(int scene) { return reef_scene(scene) ? 0.971f : 0.496f; }

ClockRect clock_rect(const ClockPack& pack, int scene, int width, int height) {
  const size_t face = clock_face_index(scene);
  // A scene past 11 gives an index past the last face, and a face not loaded has width 0; both
  // yield an empty rectangle.
  if (face >= pack.faces.size() || pack.faces[face].width == 0) return {};
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
  return clock_rect_for(scene, aspect, static_cast<float>(pack.faces[face].width),
                        static_cast<float>(pack.faces[face].height));
}

ClockTime current_clock_time(const ClockRenderer& r) {
  if (r.options.fixed_minute >= 0) return fixed_clock_time(r.options.fixed_minute);
  const std::array<int, 3> now = r.local_time ? r.local_time() : local_time_now();
  return live_clock_time(now[0], now[1], now[2]);
}

QuadRect contact_shadow_rect(const ClockRect& c) {
  // The shadow reaches 0.08 clock widths out on the left and 0.07 on the right, and runs from 0.14
  // clock heights above the bottom edge to 0.07 below it.
  return {c.left - 0.08f * c.width, c.top + c.height - 0.14f * c.height, 1.15f * c.width, 0.21f * c.height};
}

FurnishingMaterial contact_shadow_material(float night) {
  FurnishingMaterial m;
  m.ink = {39 / 255.0f, 52 / 255.0f, 64 / 255.0f, 0.34f - 0.09f * night};
  m.shape = {contact_shadow_shape, 0, 0, 0};
  return m;
}

FurnishingMaterial clock_face_material(const ClockFace& face, size_t face_index, const ClockRect& rect,
                                       const ClockFrame& frame, const ClockTime& time) {
  FurnishingMaterial m;
  m.uv_rect = {0, 0, 1, 1};
  m.ink = ink_of(face_inks[std::min(face_index, face_inks.size() - 1)], 1);
  // The rectangle is in target fractions, so this gives the face's size in pixels: a width of 0.2
  // on a 1280 target is 256.
  m.shape = {clock_face_shape, static_cast<float>(frame.width) * rect.width,
             static_cast<float>(frame.height) * rect.height, 0};
  m.dial = face.dial;
  m.movement = {time.hour_angle, time.minute_angle, frame.night, frame.time};
  m.carving = face.carving;
  m.cell = {static_cast<float>(frame.language), static_cast<float>(face_index),
            face_accents[std::min(face_index, face_accents.size() - 1)], 0};
  return m;
}

float bubble_column_x(int scene, int width, int height, float digit_pixels) {
  const float w = static_cast<float>(std::max(width, 1));
  const float aspect = w / static_cast<float>(std::max(height, 1));
  const float c = bubble_columns[static_cast<size_t>(std::clamp(scene, 0, 11))];
  // On targets wider than 16:9 the column moves towards the middle: at 32:9 the factor is 0.5, so
  // 0.84 becomes 0.67. Narrower targets keep the table value.
  const float u = std::min((16.0f / 9.0f) / aspect, 1.0f) * (c - 0.5f) + 0.5f;
  const float t = 1.98f * digit_pixels / w;
  // Keeps a margin of 1.98 digit units on both sides. The right limit is tested first, so it wins
  // when the target is too narrow for both.
  return u > 1 - t ? 1 - t : std::max(t, u);
}

BubblePath bubble_path(const ClockRect& rect, const ClockFrame& frame) {
  const float w = static_cast<float>(std::max(frame.width, 1)), h = static_cast<float>(std::max(frame.height, 1));
  const float centre = rect.left + rect.width / 2;
  const float m = 0.34f * w * rect.width;
  const float d = clock_depth(frame.scene);
  const bool reef = reef_scene(frame.scene);
  const int epoch = bubble_epoch(frame.time);
  const float column = bubble_column_x(frame.scene, frame.width, frame.height, m);
  BubblePath p;
  p.lift = {centre, rect.top + rect.height, reef ? 0.158f : 0.024f, d + 0.0008f};
  // One digit unit is the same number of pixels both ways: with a clock width of 0.2 at 1280 x
  // 720, m is 87.04, giving 0.068 across and about 0.121 down.
  p.lens = {m / w, m / h, 0, 0};
  // The phase is the part of the 12-second epoch gone by: at 30 s in epoch 2 it is 0.5. The double
  // modulo keeps the seed non-negative, so epoch -1 counts as 63. The last value is added to a
  // start just behind the clock and leads to a nearer depth.
  p.flow = {(frame.time - 12.0f * static_cast<float>(epoch)) / 12.0f,
            static_cast<float>(((epoch % 64) + 64) % 64) * 0.71f, column - centre,
            (reef ? 0.969f : 0.47409087f) - (d + 0.0008f)};
  return p;
}

// Night takes most from red and least from blue: from 0.94, 0.97, 1 by day to 0.75, 0.85, 0.955 at
// full night.
AirMaterial air_material(float n) { return {{0.94f - 0.19f * n, 0.97f - 0.12f * n, 1 - 0.045f * n, 0}}; }

void draw_clock(ClockRenderer& r, const ClockPack& pack, const OverlayRenderer& overlay, const ClockFrame& frame) {
  const size_t face_index = clock_face_index(frame.scene);
  if (face_index >= pack.faces.size() || !pack.faces[face_index].view.id) return;
  const ClockFace& face = pack.faces[face_index];
  const ClockRect rect = clock_rect(pack, frame.scene, frame.width, frame.height);
  r.drawn = rect;
  const float d = clock_depth(frame.scene);
  const ClockTime time = current_clock_time(r);

  if (!r.options.hide_bubbles) {
    // The schedule is consulted only while bubbles are shown, so hiding them also stops rebuilds.
    if (bubbles_need_rebuild(r.schedule, frame.time, frame.scene, time.minute_of_day))
      rebuild_instances(r, time.minute_of_day);
    if (r.instance_count > 0 && r.bubble_pipeline.id) {
      gpu::apply_pipeline(r.bubble_pipeline);
      gpu::Bindings b;
      b.vertex_buffers[0] = r.instances;
      b.views[0] = pack.relief.view;
      b.samplers[0] = overlay.sampler;
      gpu::apply_bindings(b);
      const BubblePath path = bubble_path(rect, frame);
      const AirMaterial air = air_material(frame.night);
      gpu::apply_uniforms(0, {&path, sizeof(path)});
      gpu::apply_uniforms(1, {&air, sizeof(air)});
      gpu::draw(0, 6, r.instance_count);
    }
  }

  const QuadRect face_rect{rect.left, rect.top, rect.width, rect.height};
  // The shadow lies at the face's depth and overlaps its lower edge, so it must be drawn first for
  // the face to cover it.
  if (frame.scene != shadowless_scene) {
    gpu::apply_pipeline(overlay_pipeline_for(overlay, contact_shadow_shape, overlay.depth_tested));
    draw_overlay_quad(face.view, overlay.sampler, contact_shadow_rect(rect), d, contact_shadow_material(frame.night));
  }
  gpu::apply_pipeline(overlay_pipeline_for(overlay, clock_face_shape, overlay.depth_writing));
  draw_overlay_quad(face.view, overlay.sampler, face_rect, d, clock_face_material(face, face_index, rect, frame, time),
                    pack.etch.view);
}

}  // namespace tidemere
