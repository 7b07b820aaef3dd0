/*
 * Builds the GPU objects of the overlay and turns labels and boxes into single quads. The pipeline
 * descriptions build on one another, from a shared base through depth-tested to depth-writing, so
 * a change to an earlier one reaches those after it. draw_label and draw_box work out a rectangle
 * in panel units, map it to the target and pair it with a material; draw_overlay_quad then binds
 * and draws. The renderer must have been created and a pipeline applied before that.
 */
#include "overlay/overlay_renderer.h"

#include <algorithm>
#include <string>

#include "platform/error.h"
#include "render/program_source.h"
#include "shaders/furnishing_shader.h"

namespace tidemere {

namespace {

using gpu::ShaderStage;

// Asks for the state and not just the id, because a pipeline that failed to build can still have
// an id.
bool valid(gpu::Pipeline p) { return gpu::query_pipeline_state(p) == gpu::ResourceState::Valid; }

// The common base: depth comparison passes everywhere, and formats and sample count come from the
// display because a pipeline has to match the pass it draws in.
gpu::PipelineDesc overlay_pipeline(gpu::Shader shader, const gpu::Environment& display, const char* label) {
  gpu::PipelineDesc desc;
  desc.shader = shader;
  desc.depth.pixel_format = display.depth_format;
  desc.depth.compare = gpu::CompareFunc::Always;
  desc.colors[0].pixel_format = display.color_format;
  // Straight alpha over the scene; the target's alpha moves toward one the
  // same way so a captured frame stays opaque.
  desc.colors[0].blend = {true, gpu::BlendFactor::SrcAlpha, gpu::BlendFactor::OneMinusSrcAlpha,
                          gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha};
  desc.sample_count = display.sample_count;
  desc.cull_mode = gpu::CullMode::None;
  desc.label = label;
  return desc;
}

}  // namespace

// Slots and sizes here must agree with draw_overlay_quad, which uploads FurnishingRect to block 0
// and FurnishingMaterial to block 1. Both textures are read through the one sampler.
gpu::ShaderDesc furnishing_shader_desc() {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::furnishing_shader_vertex;
  desc.fragment_source = shaders::furnishing_shader_fragment;
  desc.uniform_blocks[0] = {ShaderStage::Vertex, 0, sizeof(FurnishingRect), "furnishing_rect"};
  desc.uniform_blocks[1] = {ShaderStage::Fragment, 1, sizeof(FurnishingMaterial), "furnishing_material"};
  desc.textures[0] = {ShaderStage::Fragment, 0};
  desc.textures[1] = {ShaderStage::Fragment, 1};
  desc.samplers[0] = {ShaderStage::Fragment, 0};
  desc.pairs[0] = {ShaderStage::Fragment, 0, 0, "furnishing_paint"};
  desc.pairs[1] = {ShaderStage::Fragment, 1, 0, "furnishing_etch"};
  desc.label = "furnishing_shader";
  return desc;
}

gpu::SamplerDesc overlay_sampler_desc() {
  gpu::SamplerDesc desc;
  desc.min_filter = gpu::Filter::Linear;
  desc.mag_filter = gpu::Filter::Linear;
  // Clamping keeps linear filtering at a sheet's border from blending in texels of the opposite
  // edge.
  desc.wrap_u = gpu::Wrap::ClampToEdge;
  desc.wrap_v = gpu::Wrap::ClampToEdge;
  desc.label = "overlay sampler";
  return desc;
}

gpu::PipelineDesc plain_overlay_pipeline_desc(gpu::Shader shader, const gpu::Environment& display) {
  return overlay_pipeline(shader, display, "plain overlay");
}

gpu::PipelineDesc depth_tested_overlay_pipeline_desc(gpu::Shader shader, const gpu::Environment& display) {
  gpu::PipelineDesc desc = overlay_pipeline(shader, display, "depth-tested overlay");
  // Less-or-equal lets a quad pass at the same depth as what is already there.
  desc.depth.compare = gpu::CompareFunc::LessEqual;
  return desc;
}

gpu::PipelineDesc depth_writing_overlay_pipeline_desc(gpu::Shader shader, const gpu::Environment& display) {
  gpu::PipelineDesc desc = depth_tested_overlay_pipeline_desc(shader, display);
  desc.depth.write_enabled = true;
  desc.label = "depth-writing overlay";
  return desc;
}

void create_overlay_renderer(OverlayRenderer& renderer, const gpu::Environment& display, bool software_device) {
  renderer.sampler = gpu::make_sampler(overlay_sampler_desc());
  renderer.shader = gpu::make_shader(furnishing_shader_desc());
  renderer.plain = gpu::make_pipeline(plain_overlay_pipeline_desc(renderer.shader, display));
  renderer.depth_tested = gpu::make_pipeline(depth_tested_overlay_pipeline_desc(renderer.shader, display));
  renderer.depth_writing = gpu::make_pipeline(depth_writing_overlay_pipeline_desc(renderer.shader, display));
  if (!valid(renderer.plain) || !valid(renderer.depth_writing)) fail("Cannot render aquarium furnishings");
  // On other devices the shape handles stay empty and overlay_pipeline_for returns the general
  // pipeline.
  if (!software_device) return;
  // The shape read as a constant: the compiler keeps that shape's branch.
  auto shape_shader = [](float shape) {
    gpu::ShaderDesc desc = furnishing_shader_desc();
    // For clock_face_shape (2) the replacement reads vec4(2.0, $.yzw): the first component is
    // fixed, the other three are still read at run time.
    const std::string fragment = with_member_expression(
        desc.fragment_source, "_69_shape", "vec4(" + std::to_string(static_cast<int>(shape)) + ".0, $.yzw)");
    // The description holds a bare pointer into fragment, so the string has to live until
    // make_shader has been called.
    desc.fragment_source = fragment.c_str();
    desc.label = "furnishing_shape_shader";
    desc.specialised = true;
    return gpu::make_shader(desc);
  };
  renderer.clock_face_shader = shape_shader(clock_face_shape);
  renderer.contact_shadow_shader = shape_shader(contact_shadow_shape);
  gpu::PipelineDesc face = depth_writing_overlay_pipeline_desc(renderer.clock_face_shader, display);
  face.label = "clock face";
  renderer.clock_face = gpu::make_pipeline(face);
  gpu::PipelineDesc shadow = depth_tested_overlay_pipeline_desc(renderer.contact_shadow_shader, display);
  shadow.label = "contact shadow";
  renderer.contact_shadow = gpu::make_pipeline(shadow);
}

gpu::Pipeline overlay_pipeline_for(const OverlayRenderer& renderer, float shape, gpu::Pipeline general) {
  // The shape constants are small whole numbers, exact in a float, so comparing with == is
  // dependable.
  const gpu::Pipeline own = shape == clock_face_shape       ? renderer.clock_face
                            : shape == contact_shadow_shape ? renderer.contact_shadow
                                                            : gpu::Pipeline{};
  // A shape pipeline that could not be built falls back to the general one, which is why creation
  // does not fail over it.
  return valid(own) ? own : general;
}

void release_overlay_renderer(OverlayRenderer& renderer) {
  // Pipelines go before the shaders they were built from. Ids of 0 are skipped, so a renderer
  // whose creation stopped halfway can be released too.
  for (gpu::Pipeline p : {renderer.plain, renderer.depth_tested, renderer.depth_writing, renderer.clock_face,
                          renderer.contact_shadow}) {
    if (p.id) gpu::destroy_pipeline(p);
  }
  for (gpu::Shader s : {renderer.clock_face_shader, renderer.contact_shadow_shader}) {
    if (s.id) gpu::destroy_shader(s);
  }
  if (renderer.shader.id) gpu::destroy_shader(renderer.shader);
  if (renderer.sampler.id) gpu::destroy_sampler(renderer.sampler);
  renderer = {};
}

void draw_overlay_quad(gpu::View paint, gpu::Sampler sampler, const QuadRect& rect, float mapping_mode,
                       const FurnishingMaterial& material, gpu::View etch) {
  gpu::Bindings bind;
  bind.views[0] = paint;
  // The shader declares two textures, so the second slot is filled even when there is no etch.
  bind.views[1] = etch.id ? etch : paint;
  bind.samplers[0] = sampler;
  gpu::apply_bindings(bind);
  const FurnishingRect block{{rect.x, rect.y, rect.width, rect.height}, {mapping_mode, 0, 0, 0}};
  gpu::apply_uniforms(0, {&block, sizeof(block)});
  gpu::apply_uniforms(1, {&material, sizeof(material)});
  // No vertex buffer is bound: the six vertices, two triangles, take their place from the
  // rectangle block.
  gpu::draw(0, 6, 1);
}

// The offset applies to the position alone, sizes are just scaled. With ox 0.25 and sx 0.001, x
// 100 and width 200 become 0.35 and 0.2.
QuadRect map_panel_rect(const PanelTransform& t, const QuadRect& r) {
  return {r.x * t.sx + t.ox, r.y * t.sy + t.oy, r.width * t.sx, r.height * t.sy};
}

// A 300 x 40 glyph with max_width 460 and max_height 15 has a width ratio of 1.53 and a limit of
// 15 x 1.5 / 40 = 0.5625, so it is drawn 168.75 x 22.5. The result may thus be taller than
// max_height.
QuadRect label_rect(const GlyphRect& glyph, float x, float y, bool centred, float max_width, float max_height) {
  if (glyph.width == 0 || glyph.height == 0) return {};
  const float w = glyph.width;
  const float h = glyph.height;
  const float limit = max_height > 0 ? max_height * 1.5f / h : 0.5f;
  const float s = std::min(max_width / w, limit);
  const float left = centred ? x - w * s / 2 : x;
  return {left, y - h * s / 2, w * s, h * s};
}

// 0x127CA0 gives 18/255, 124/255 and 160/255; bits above the low 24 are ignored.
std::array<float, 4> ink_of(uint32_t colour, float opacity) {
  return {static_cast<float>((colour >> 16) & 0xff) / 255.0f, static_cast<float>((colour >> 8) & 0xff) / 255.0f,
          static_cast<float>(colour & 0xff) / 255.0f, opacity};
}

FurnishingMaterial label_material(const GlyphRect& glyph, uint32_t sheet_width, uint32_t sheet_height,
                                  uint32_t colour, float opacity) {
  FurnishingMaterial m;
  // A sheet size of 0 counts as 1 to avoid dividing by zero. In a sheet 1024 wide, a glyph at x
  // 256 starts at 0.25.
  const float w = static_cast<float>(std::max<uint32_t>(sheet_width, 1));
  const float h = static_cast<float>(std::max<uint32_t>(sheet_height, 1));
  m.uv_rect = {glyph.x / w, glyph.y / h, glyph.width / w, glyph.height / h};
  m.ink = ink_of(colour, opacity);
  m.shape = {label_shape, 0, 0, 0};
  return m;
}

FurnishingMaterial box_material(float width, float height, int style, uint32_t colour, float opacity) {
  FurnishingMaterial m;
  m.ink = ink_of(colour, opacity);
  m.shape = {box_shape, width, height, static_cast<float>(style)};
  return m;
}

// Value 3 gives sheet 2; value 0 with system language 2 gives sheet 1. The clamp keeps the result
// within 0..5 even for a bad system language, and draw_overlay indexes the sheets with it
// unchecked.
int current_language_sheet(bool panel_open, int pending_language, int applied_language, int system_language) {
  const int value = panel_open ? pending_language : applied_language;
  if (value >= 1 && value <= 6) return value - 1;
  return std::clamp(system_language, 1, 6) - 1;
}

void draw_label(const OverlayRenderer& renderer, const GlyphSheet& sheet, const PanelTransform& transform, int text,
                float x, float y, uint32_t colour, bool centred, float max_width, float opacity, float max_height) {
  // The sign is tested before the cast; -1 is the text number of an item without text.
  if (text < 0 || static_cast<size_t>(text) >= sheet.glyphs.size()) return;
  const GlyphRect& glyph = sheet.glyphs[static_cast<size_t>(text)];
  if (glyph.width == 0 || glyph.height == 0) return;
  const QuadRect rect = label_rect(glyph, x, y, centred, max_width, max_height);
  draw_overlay_quad(sheet.view, renderer.sampler, map_panel_rect(transform, rect), 0,
                    label_material(glyph, sheet.width, sheet.height, colour, opacity));
}

void draw_box(const OverlayRenderer& renderer, gpu::View paint, const PanelTransform& transform,
              const QuadRect& rect, uint32_t colour, int style, float opacity) {
  // The quad is placed with the mapped rectangle, while the material gets the size in panel units.
  draw_overlay_quad(paint, renderer.sampler, map_panel_rect(transform, rect), 0,
                    box_material(rect.width, rect.height, style, colour, opacity));
}

}  // namespace tidemere
