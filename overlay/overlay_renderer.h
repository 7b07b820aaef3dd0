// The overlay quad renderer: one furnishing shader, one sampler and three
// pipelines (plain, depth-tested, depth-writing) that every interface quad,
// label, box and clock furnishing is drawn with, and the two primitives the
// interface is built from: a label (one glyph scaled into a box) and a box
// (a styled rectangle). Quads are placed in target coordinates, 0..1 across
// and down the frame target; labels and boxes in panel units, mapped by the
// active panel transform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gpu/gpu.h"
#include "overlay/language_pack.h"

namespace tidemere {

// The vertex-stage block: where the quad lies and at which depth.
struct FurnishingRect {
  std::array<float, 4> bounds{};   // x, y, width, height in target coordinates
  std::array<float, 4> mapping{};  // mapping mode (the quad's depth), 0, 0, 0
};
static_assert(sizeof(FurnishingRect) == 32);

// The fragment-stage block; shape[0] picks what the quad is (shape kinds below).
struct FurnishingMaterial {
  std::array<float, 4> uv_rect{};   // paint region: x, y, width, height (0..1)
  std::array<float, 4> ink{};       // R, G, B, opacity
  std::array<float, 4> shape{};
  std::array<float, 4> dial{};
  std::array<float, 4> movement{};
  std::array<float, 4> carving{};
  std::array<float, 4> cell{};
};
static_assert(sizeof(FurnishingMaterial) == 112);
static_assert(offsetof(FurnishingMaterial, ink) == 16 && offsetof(FurnishingMaterial, cell) == 96);

inline constexpr float box_shape = 0;
inline constexpr float label_shape = 1;
inline constexpr float clock_face_shape = 2;
inline constexpr float contact_shadow_shape = 3;
inline constexpr float picture_shape = 4;

struct OverlayRenderer {
  gpu::Sampler sampler;  // linear, clamped
  gpu::Shader shader;
  gpu::Pipeline plain;          // no depth test
  gpu::Pipeline depth_tested;   // less-or-equal, no depth write
  gpu::Pipeline depth_writing;  // less-or-equal with depth write
  // On the software rasteriser, which runs every branch of a program for
  // every pixel, the clock face and its contact shadow draw with the program
  // made for their shape alone (the same arithmetic as the general one), in
  // depth_writing's and depth_tested's state; empty elsewhere.
  gpu::Shader clock_face_shader;
  gpu::Shader contact_shadow_shader;
  gpu::Pipeline clock_face;
  gpu::Pipeline contact_shadow;
};

// Maps panel units to target coordinates: (x sx + ox, y sy + oy).
struct PanelTransform {
  float ox = 0;
  float oy = 0;
  float sx = 1;
  float sy = 1;
};

struct QuadRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const QuadRect&, const QuadRect&) = default;
};

gpu::ShaderDesc furnishing_shader_desc();
gpu::SamplerDesc overlay_sampler_desc();
// The three pipelines for the display's formats and sample count.
gpu::PipelineDesc plain_overlay_pipeline_desc(gpu::Shader shader, const gpu::Environment& display);
gpu::PipelineDesc depth_tested_overlay_pipeline_desc(gpu::Shader shader, const gpu::Environment& display);
gpu::PipelineDesc depth_writing_overlay_pipeline_desc(gpu::Shader shader, const gpu::Environment& display);

// Makes the sampler, the shader and the three pipelines (and on the software
// device the two made for one shape). A plain or depth-writing pipeline that
// is not valid fails with "Cannot render aquarium furnishings"; what was
// made stays for release_overlay_renderer.
void create_overlay_renderer(OverlayRenderer& renderer, const gpu::Environment& display,
                             bool software_device = false);
// The pipeline a shape draws with: its own where it was made, else general.
gpu::Pipeline overlay_pipeline_for(const OverlayRenderer& renderer, float shape, gpu::Pipeline general);
// Destroys the pipelines, the shaders and the sampler, in that order.
void release_overlay_renderer(OverlayRenderer& renderer);

// One quad: paint at texture slot 0, etch (or the paint again when none is
// given) at slot 1, the sampler, both blocks, 6 vertices. The caller has
// applied one of the overlay pipelines.
void draw_overlay_quad(gpu::View paint, gpu::Sampler sampler, const QuadRect& rect, float mapping_mode,
                       const FurnishingMaterial& material, gpu::View etch = {});

QuadRect map_panel_rect(const PanelTransform& transform, const QuadRect& rect);

// Where a glyph of w x h pixels is drawn, in panel units: scaled by
// min(maximum width / w, limit), limit = maximum height x 1.5 / h when a
// maximum height above 0 is given, else 0.5; centred on x when asked, always
// centred vertically on y. Empty for a glyph without pixels.
QuadRect label_rect(const GlyphRect& glyph, float x, float y, bool centred, float max_width, float max_height);

// Colours are 24-bit 0xRRGGBB.
std::array<float, 4> ink_of(uint32_t colour, float opacity);
FurnishingMaterial label_material(const GlyphRect& glyph, uint32_t sheet_width, uint32_t sheet_height,
                                  uint32_t colour, float opacity);
FurnishingMaterial box_material(float width, float height, int style, uint32_t colour, float opacity);

// The sheet index 0..5 labels are read from: the panel's pending language
// while the panel is open, else the applied one; 1..6 select sheet value - 1,
// anything else the system language (1..6, determined at start-up).
int current_language_sheet(bool panel_open, int pending_language, int applied_language, int system_language);

// Draws text number `text` of the sheet as a label (nothing when the sheet
// lacks the glyph or the number is out of range).
void draw_label(const OverlayRenderer& renderer, const GlyphSheet& sheet, const PanelTransform& transform, int text,
                float x, float y, uint32_t colour, bool centred, float max_width, float opacity = 1,
                float max_height = 0);
// Draws a styled rectangle given in panel units; `paint` is sheet 0's view
// (a box reads no texels, but every slot is bound).
void draw_box(const OverlayRenderer& renderer, gpu::View paint, const PanelTransform& transform,
              const QuadRect& rect, uint32_t colour, int style, float opacity = 1);

}  // namespace tidemere
