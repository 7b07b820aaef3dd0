// The GPU programs, pipelines, samplers and fish shadow targets of the reef
// scenes: created once after the asset pack is read, destroyed at shutdown.
#pragma once

#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "render/program_source.h"
#include "render/uniforms.h"

namespace tidemere {

// One colour target of the fish shadow map: rendered into, then sampled.
struct ShadowTarget {
  gpu::Image image;
  gpu::View attachment;  // colour-attachment view
  gpu::View texture;     // texture view
};

// The surface program specialised to one kind of opaque surface: its object
// class, shading mode and coverage flag (surface_options z) become
// constants, so the branches of the other kinds drop out of the program.
struct SurfaceVariant {
  int object_class = 0;
  int mode = 0;
  int coverage_flag = 0;
  bool blended = false;     // for the blended batches, drawn back to front
  bool may_discard = true;  // false: discards nothing; draws its own depth and stencil mark
  bool culled = false;      // back faces culled (a closed surface)
  bool day = false;         // the night factor fixed at 0
  bool reaches_bed = true;  // false: no point of the draw lies in the band above the bed (no baked shadow read)
  bool rests = false;       // the vertices keep their rest places: one position serves both
  int terms = 0;            // 1 paints a still surface's light terms, 2 shades from them (StillTerms)
  gpu::Shader shader;
  gpu::Pipeline pipeline;
};

inline constexpr int water_band_count = 4;
struct WaterBand {
  gpu::Shader shader;
  gpu::Pipeline pipeline;
};

// The light terms of the surfaces that never move (floor tiles and still
// reef modules, see habitat_shader's surface_terms) over a frame: three
// half-float images of the frame's size, and the depth they are painted
// with. On the software rasteriser a still surface's pixel then reads its
// terms instead of its textures, and adds only the frame's caustics and
// fish shadow. The terms are painted again when anything they depend on
// changes (the frame's size, the scene, the light), once those inputs
// have held for two frames in a row, so that a change of light spread
// over many frames keeps drawing the usual way.
struct StillTerms {
  gpu::Image images[3];
  gpu::View attachments[3];
  gpu::View textures[3];
  gpu::Image depth_image;
  gpu::View depth;
  int width = 0;
  int height = 0;
  bool painted = false;              // the images hold the terms of `inputs`
  std::vector<uint8_t> inputs;       // what the terms were painted from
  std::vector<uint8_t> last_inputs;  // the previous frame's, when they differed from `inputs`
};

struct ReefPipelines {
  gpu::Shader habitat_shader;
  gpu::Shader water_shader;
  gpu::Shader caster_shader;
  gpu::Shader penumbra_shader;
  gpu::Shader bubbles_shader;
  gpu::Shader surface_depth_shader;
  gpu::Shader surface_early_shader;  // habitat_shader testing depth before it shades

  gpu::Pipeline habitat_opaque;
  gpu::Pipeline habitat_blended;
  gpu::Pipeline water;
  gpu::Pipeline bubble;
  gpu::Pipeline caster_opaque;
  gpu::Pipeline caster_blended;
  gpu::Pipeline penumbra;
  // Layered drawing (see layered_opaque).
  gpu::Shader surface_fill_shader;
  gpu::Shader caster_fill_shader;
  gpu::Shader water_depth_shader;
  gpu::Pipeline surface_depth;    // depth and stencil mark of a batch that may discard: its coverage test only
  gpu::Pipeline surface_fill;     // the same for a batch whose coverage never falls below the cut-off
  gpu::Pipeline surface_colour;   // general colour after the depth layer, a variant's stand-in
  gpu::Pipeline surface_marking;  // general colour with its own depth and stencil mark, a variant's stand-in
  gpu::Pipeline caster_fill;      // opaque casters whose coverage is whole: no texture, no discard
  // The same three for closed surfaces, back faces culled (cull_closed).
  gpu::Pipeline habitat_opaque_culled;
  gpu::Pipeline surface_depth_culled;
  gpu::Pipeline surface_fill_culled;
  gpu::Pipeline water_depth;      // the bed's depth, no colour
  // Colour where the stencil is clear, one per row band (surface, horizon,
  // fogged sand, sand), in general and by day (night factor 0).
  WaterBand water_bands[2][water_band_count];
  // The light shafts' strength over the screen, a sixteenth of its size:
  // painted before the main pass and read, filtered, by the water bands.
  ShadowTarget shaft_map;
  gpu::Shader shaft_shader;
  gpu::Pipeline shafts;
  // The bed's depth reads only the camera (which never moves), the frame's
  // shape and whether the bed has its relief (which stands still), not the
  // clock or the light: bed_depth_paint stores it over a frame, as the four
  // bytes of each float, in bed_depth, and water_depth_cached writes those
  // same values instead of water_depth computing them every frame. The map
  // is painted again whenever its size or those inputs change.
  gpu::Shader bed_depth_paint_shader;
  gpu::Pipeline bed_depth_paint;
  gpu::Shader water_depth_cached_shader;
  gpu::Pipeline water_depth_cached;
  ShadowTarget bed_depth;
  int bed_depth_width = 0;  // bed_depth's size
  int bed_depth_height = 0;
  bool bed_depth_painted = false;  // bed_depth holds the depth of bed_depth_inputs
  WaterFrame bed_depth_inputs{};   // the frame's values the depth reads (the rest zero)

  gpu::Sampler material_sampler;  // repeat
  gpu::Sampler mirror_sampler;    // mirrored repeat
  gpu::Sampler shadow_sampler;    // clamp, no mip filtering

  // A receives the casters and ends as the blurred map; B holds the first
  // blur pass.
  ShadowTarget shadow_a;
  ShadowTarget shadow_b;
  gpu::Image shadow_depth_image;
  gpu::View shadow_depth_view;
  int shadow_size = 0;
  // On the software rasteriser a reef frame is drawn in layers: the bed's
  // depth, the depth of the opaque batches that may discard, then every
  // opaque batch's colour with the depth test ahead of its shading (each
  // visible pixel shaded once; a program that may discard is otherwise
  // shaded for every covered pixel of every layer), then the water's
  // colour only where no batch stands. Surfaces and water draw with
  // programs specialised to their kind and row band, since that rasteriser
  // runs both sides of every branch. The picture is the same either way.
  bool layered_opaque = false;
  // The software rasteriser culls the back faces of closed opaque surfaces
  // (PackObjects::closed): it pays for every covered pixel of every
  // triangle, hidden or not, and a closed surface's back faces are always
  // behind its front faces.
  bool cull_closed = false;
  // The software rasteriser draws the coarse meshes of the reef modules,
  // fish bodies and fins where the pack has them (PackObjects::coarse), in every
  // pass: it pays per triangle, and each small triangle shades the 4 x 4
  // blocks it touches again. Any other device draws the full meshes.
  bool coarse_meshes = false;
  // The software rasteriser shades still surfaces from their light terms.
  bool still_terms = false;
  StillTerms terms;
  // Made on first use in layered frames.
  std::vector<SurfaceVariant> surface_variants;
  gpu::Environment display;  // the frame targets the variants draw into
};

// Makes bed_depth the given size when it is not (then not painted).
void prepare_bed_depth_target(ReefPipelines& pipelines, int width, int height);
// Destroys the still terms' images (then not painted).
void release_still_terms(ReefPipelines& pipelines);
// Makes the still terms' images the given size when they are not (then not
// painted); false when they cannot be made.
bool prepare_still_terms_target(ReefPipelines& pipelines, int width, int height);

// Whether the surface program may discard pixels of a kind of surface:
// every kind but the opaque fish and (with the coverage flag) floor tiles,
// whose coverage is 1 throughout.
bool surface_may_discard(int object_class, int mode, int coverage_flag);

// The variant for a kind of opaque surface, made when first asked for;
// `reaches_bed`, `rests` and `terms` as in SurfaceVariant (floor tiles
// always reach the bed).
const SurfaceVariant& surface_variant(ReefPipelines& pipelines, int object_class, int mode, int coverage_flag,
                                      bool blended, bool culled = false, bool day = false, bool reaches_bed = true,
                                      bool rests = false, int terms = 0);
// The coverage below which the surface program discards a pixel.
float surface_cutoff(int mode);

// Size of the light shafts' map (columns, rows), whatever the screen's.
inline constexpr int shaft_map_width = 96;
inline constexpr int shaft_map_height = 54;

// The shadow map is 512 texels square, 256 on the software rasteriser, where
// fill rate is the scarce resource.
int shadow_map_size(bool software_device);
// Texture anisotropy of the material and mirror samplers.
int material_anisotropy(bool software_device);

// Straight alpha blending: source alpha over, alpha accumulating as coverage.
gpu::BlendState alpha_blending();
// A pipeline description for the display's frame targets (colour and depth
// formats, sample count) with everything else at its default.
gpu::PipelineDesc display_pipeline(gpu::Shader shader, const gpu::Environment& display, const char* label);

// One full-screen draw into `target` (its contents not kept), in a pass of
// its own, with `bind` when given and `block` as uniform block 0 when it
// has a size: the maps painted and filtered ahead of the main pass.
void full_screen_pass(gpu::View target, gpu::Pipeline pipeline, const gpu::Bindings* bind, const char* label,
                      gpu::Range block = {});
// The same, reading `source` alone.
void full_screen_filter(gpu::View target, gpu::Pipeline pipeline, gpu::View source, gpu::Sampler sampler,
                        const char* label, gpu::Range block = {});

// The shader descriptions of the five programs: sources, blocks, slots and
// texture-sampler pairs.
gpu::ShaderDesc habitat_shader_desc();
gpu::ShaderDesc water_shader_desc();
gpu::ShaderDesc caster_shader_desc();
gpu::ShaderDesc penumbra_shader_desc();
gpu::ShaderDesc bubbles_shader_desc();

// Creates everything in its fixed order; `display` gives the colour and
// depth formats and sample count of the frame targets. Throws tidemere::Error
// with the failing group's message; objects made before a failure stay in
// `out` so release_reef_pipelines can still free them.
void create_reef_pipelines(ReefPipelines& out, const gpu::Environment& display, bool software_device);

// Destroys in the shutdown order, skipping handles that were never made,
// and clears `pipelines`.
void release_reef_pipelines(ReefPipelines& pipelines);

}  // namespace tidemere
