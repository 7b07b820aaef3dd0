/*
 * Builds and destroys the GPU programs, pipelines, samplers and off-screen targets the reef is
 * drawn with, all held in one ReefPipelines. Descriptor functions state what a program takes in;
 * create_reef_pipelines turns them into objects, first the general set for any device, then, on a
 * software device, a layered set made from edited shader text. The states of that layered set
 * imply a drawing order: water depth first, then opaque surfaces that mark the stencil, then water
 * colour where the stencil is still 0. Surface variants and the targets that follow the view size
 * are made later, on demand, from the display formats kept at creation. release_reef_pipelines
 * destroys it all and zeroes the handles, so the same structure can be filled again.
 */
#include "render/pipelines.h"

#include "platform/error.h"
#include "render/uniforms.h"
#include "shaders/bubbles_shader.h"
#include "shaders/caster_fill_shader.h"
#include "shaders/caster_shader.h"
#include "shaders/habitat_shader.h"
#include "shaders/penumbra_shader.h"
#include "shaders/surface_depth_shader.h"
#include "shaders/surface_fill_shader.h"
#include "shaders/water_shader.h"

namespace tidemere {

namespace {

using gpu::ShaderStage;

// Sum of the attributes in object_vertex_layout: 12 + 4 + 4 + 8 + 4 + 4 bytes. A change to one
// attribute has to change this number and the offsets after it, and the vertex data in the pack
// with them.
constexpr int vertex_stride = 36;

// Creation calls hand back a handle even when they fail, so success is learned by asking for the
// state afterwards.
bool valid(gpu::Pipeline p) { return gpu::query_pipeline_state(p) == gpu::ResourceState::Valid; }
bool valid(gpu::View v) { return gpu::query_view_state(v) == gpu::ResourceState::Valid; }

// Ties a texture slot to the sampler slot it is read through, for the fragment stage. The name is
// stored as a pointer, not copied, so callers pass string literals. An entry without a name counts
// as empty, which the water variants rely on when they filter the list.
void add_pair(gpu::ShaderDesc& desc, int index, int texture_slot, int sampler_slot, const char* name) {
  desc.pairs[index] = {ShaderStage::Fragment, texture_slot, sampler_slot, name};
}

// The vertex input every object program reads: one 36-byte vertex.
gpu::VertexLayout object_vertex_layout() {
  gpu::VertexLayout layout;
  layout.buffers[0].stride = vertex_stride;
  // Buffer, byte offset, format. The offsets run without gaps: 0, 12, 16, 20, 28, 32, and the last
  // four bytes end at 36, the stride.
  layout.attrs[0] = {0, 0, gpu::VertexFormat::Float3};
  layout.attrs[1] = {0, 12, gpu::VertexFormat::Byte4N};
  layout.attrs[2] = {0, 16, gpu::VertexFormat::Byte4N};
  layout.attrs[3] = {0, 20, gpu::VertexFormat::Float2};
  layout.attrs[4] = {0, 28, gpu::VertexFormat::UByte4N};
  layout.attrs[5] = {0, 32, gpu::VertexFormat::UByte4N};
  return layout;
}

// Coverage and weighted depth accumulate like premultiplied colour.
gpu::BlendState caster_blending() {
  // With factors One and OneMinusSrcAlpha the source is taken as already multiplied by its
  // coverage. Two layers of coverage 0.5 give 0.5 + 0.5 x (1 - 0.5) = 0.75, and the depth weighted
  // by coverage adds up in the same proportion, so dividing the two later still gives a mean
  // depth.
  return {true, gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha, gpu::BlendFactor::One,
          gpu::BlendFactor::OneMinusSrcAlpha};
}

// Common starting point of the object pipelines, both on screen and in the shadow map; `display`
// merely supplies the target formats. Callers change the copy they get: culling, blending, depth
// writes or stencil. LessEqual rather than Less matters for the layered drawing, where the colour
// layer arrives at exactly the depth already stored.
gpu::PipelineDesc habitat_opaque_desc(gpu::Shader shader, const gpu::Environment& display) {
  gpu::PipelineDesc desc = display_pipeline(shader, display, "habitat opaque");
  desc.layout = object_vertex_layout();
  desc.index_type = gpu::IndexType::Uint32;
  desc.depth.compare = gpu::CompareFunc::LessEqual;
  desc.depth.write_enabled = true;
  desc.cull_mode = gpu::CullMode::None;
  return desc;
}

// Back faces culled (counter-clockwise is front).
void cull_back(gpu::PipelineDesc& desc) {
  desc.cull_mode = gpu::CullMode::Back;
  desc.face_winding = gpu::FaceWinding::CCW;
}

// Depth writes off, back faces culled (counter-clockwise is front).
void make_blended(gpu::PipelineDesc& desc, gpu::BlendState blend) {
  // The depth test itself stays as the opaque description set it, so blended surfaces are still
  // hidden by nearer opaque ones. Without depth writes they don't hide each other, which leaves
  // their order to the caller: back to front for ordinary alpha.
  desc.depth.write_enabled = false;
  desc.cull_mode = gpu::CullMode::Back;
  desc.face_winding = gpu::FaceWinding::CCW;
  desc.colors[0].blend = blend;
}

// One RGBA8 image with two views, one to draw into and one to sample. A height of 0 makes it
// square. Validity isn't tested here, so a caller that can't do without the target asks for the
// state of both views.
ShadowTarget make_shadow_target(int size, const char* label, int height = 0) {
  ShadowTarget target;
  gpu::ImageDesc image;
  image.width = size;
  image.height = height > 0 ? height : size;
  image.mip_levels = 1;
  image.format = gpu::PixelFormat::RGBA8;
  image.sample_count = 1;
  image.render_target = true;
  image.label = label;
  target.image = gpu::make_image(image);
  target.attachment = gpu::make_view({gpu::ViewKind::ColorAttachment, target.image, 0, 0, label});
  target.texture = gpu::make_view({gpu::ViewKind::Texture, target.image, 0, 0, label});
  return target;
}

// Views go before the image they look at. Handles with id 0 are skipped and the structure is
// cleared, so this also works on a target that was never made or has been destroyed already.
void destroy_target(ShadowTarget& target) {
  if (target.texture.id) gpu::destroy_view(target.texture);
  if (target.attachment.id) gpu::destroy_view(target.attachment);
  if (target.image.id) gpu::destroy_image(target.image);
  target = {};
}

gpu::Sampler make_material_sampler(gpu::Wrap wrap, bool software_device, const char* label) {
  gpu::SamplerDesc desc;
  desc.min_filter = gpu::Filter::Linear;
  desc.mag_filter = gpu::Filter::Linear;
  // Blending two mip levels doubles every fetch; on a software rasteriser
  // that is most of the frame's cost, so it samples the nearer level only.
  desc.mipmap_filter = software_device ? gpu::Filter::Nearest : gpu::Filter::Linear;
  desc.wrap_u = wrap;
  desc.wrap_v = wrap;
  // The anisotropy is 1 on a software device, one probe per lookup, for the same reason of cost as
  // the mip filter above.
  desc.max_anisotropy = static_cast<uint32_t>(material_anisotropy(software_device));
  desc.label = label;
  return gpu::make_sampler(desc);
}

}  // namespace

// Call before painting or reading the bed depth map. With an unchanged size it returns at once and
// keeps both the map and its painted flag; with a new size, or on first use, the target is
// rebuilt.
void prepare_bed_depth_target(ReefPipelines& p, int width, int height) {
  if (p.bed_depth.image.id && p.bed_depth_width == width && p.bed_depth_height == height) return;
  destroy_target(p.bed_depth);
  p.bed_depth = make_shadow_target(width, "bed depth", height);
  p.bed_depth_width = width;
  p.bed_depth_height = height;
  // A new image holds nothing usable, so the flag drops and the map has to be painted again before
  // water_depth_cached may read it.
  p.bed_depth_painted = false;
}

// Makes the three half-float colour images and the depth image the still terms are painted into,
// or keeps them when the size is the same. Returns false if a view can't be made. In that case
// everything is released again, so the next call finds no depth image and makes a new attempt.
bool prepare_still_terms_target(ReefPipelines& p, int width, int height) {
  StillTerms& t = p.terms;
  if (t.depth_image.id && t.width == width && t.height == height) return true;
  release_still_terms(p);
  auto image = [&](gpu::PixelFormat format, const char* label) {
    gpu::ImageDesc desc;
    desc.width = width;
    desc.height = height;
    desc.mip_levels = 1;
    desc.format = format;
    desc.sample_count = 1;
    desc.render_target = true;
    desc.label = label;
    return gpu::make_image(desc);
  };
  bool ok = true;
  // Hands the view back even when it is invalid, so that it is stored and release_still_terms can
  // destroy it. `ok` stays false after the first failure.
  auto valid_view = [&](gpu::View v) {
    ok = ok && gpu::query_view_state(v) == gpu::ResourceState::Valid;
    return v;
  };
  for (int i = 0; i < 3; ++i) {
    t.images[i] = image(gpu::PixelFormat::RGBA16F, "still terms");
    // Each image needs two views because it is an attachment while variants with terms 1 paint it
    // and a texture while variants with terms 2 read it.
    t.attachments[i] = valid_view(gpu::make_view({gpu::ViewKind::ColorAttachment, t.images[i], 0, 0, "still terms"}));
    t.textures[i] = valid_view(gpu::make_view({gpu::ViewKind::Texture, t.images[i], 0, 0, "still terms"}));
  }
  t.depth_image = image(gpu::PixelFormat::Depth, "still terms depth");
  t.depth = valid_view(gpu::make_view({gpu::ViewKind::DepthStencilAttachment, t.depth_image, 0, 0, "still terms depth"}));
  t.width = width;
  t.height = height;
  // Images aren't tested on their own; the test goes by the views made from them. The release also
  // clears the width and height just stored.
  if (!ok) release_still_terms(p);
  return ok;
}

// All views are destroyed before the images below them. Resetting the whole structure also forgets
// the size, so nothing of the old terms is taken for current after a resize.
void release_still_terms(ReefPipelines& p) {
  StillTerms& t = p.terms;
  for (gpu::View v : t.attachments) if (v.id) gpu::destroy_view(v);
  for (gpu::View v : t.textures) if (v.id) gpu::destroy_view(v);
  if (t.depth.id) gpu::destroy_view(t.depth);
  for (gpu::Image i : t.images) if (i.id) gpu::destroy_image(i);
  if (t.depth_image.id) gpu::destroy_image(t.depth_image);
  t = {};
}

// Side length in texels. Halving it leaves a quarter of the texels to fill and filter: 65,536
// instead of 262,144.
int shadow_map_size(bool software_device) { return software_device ? 256 : 512; }

int material_anisotropy(bool software_device) { return software_device ? 1 : 4; }

// Inputs of the general object program, also the base for the surface variants and the early-test
// program. The block sizes are those of the C++ structures, so a field added to ObjectFrame or
// SurfaceFrame must be added to the shader's block as well.
gpu::ShaderDesc habitat_shader_desc() {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::habitat_shader_vertex;
  desc.fragment_source = shaders::habitat_shader_fragment;
  desc.uniform_blocks[0] = {ShaderStage::Vertex, 0, sizeof(ObjectFrame), "object_frame"};
  desc.uniform_blocks[1] = {ShaderStage::Fragment, 1, sizeof(SurfaceFrame), "surface_frame"};
  for (int t = 0; t < 8; ++t) desc.textures[t] = {ShaderStage::Fragment, t};
  desc.samplers[0] = {ShaderStage::Fragment, 0};
  desc.samplers[1] = {ShaderStage::Fragment, 1};
  const char* names[8] = {"pigment_map", "response_map", "light_map", "floor_shadow",
                          "swimmer_map", "detail_map",   "stone_map", "tissue_map"};
  for (int t = 0; t < 8; ++t) add_pair(desc, t, t, 0, names[t]);
  // Texture 5 is paired a second time, now with sampler 1, so the shader can read the same image
  // with two kinds of filtering or wrapping. That makes nine pairs for eight textures, and further
  // pairs have to start at index 9.
  add_pair(desc, 8, 5, 1, "detail_focus_map");
  desc.label = "habitat_shader";
  return desc;
}

// Tells whether the fragment program may drop pixels, which decides how a variant treats depth.
// Mode 9 never does, nor does class 3 once its coverage flag is set: class 3 with flag 1 gives
// false, class 3 with flag 0 and mode 7 gives true.
bool surface_may_discard(int object_class, int mode, int coverage_flag) {
  return !(mode == 9 || (object_class == 3 && coverage_flag != 0));
}

float surface_cutoff(int mode) { return mode == 7 ? 0.48f : 0.018f; }

// Returns the program and pipeline specialised for one combination of surface properties, building
// it on first request. The list is searched for an entry equal in all nine key fields. A miss
// compiles a shader, so the first frame that shows a new combination pays for it. The entry is
// stored whether or not its pipeline came out valid, so a failing combination isn't compiled
// again.
const SurfaceVariant& surface_variant(ReefPipelines& p, int object_class, int mode, int coverage_flag,
                                      bool blended, bool culled, bool day, bool reaches_bed, bool rests, int terms) {
  // Brings equivalent requests to one key before the search. Blended pipelines cull back faces in
  // any case, so `culled` would only split them into two identical variants; class 3 counts as
  // reaching the bed whatever the caller says.
  culled = culled && !blended;
  reaches_bed = reaches_bed || object_class == 3;
  for (const SurfaceVariant& v : p.surface_variants) {
    if (v.object_class == object_class && v.mode == mode && v.coverage_flag == coverage_flag &&
        v.blended == blended && v.culled == culled && v.day == day && v.reaches_bed == reaches_bed &&
        v.rests == rests && v.terms == terms)
      return v;
  }
  SurfaceVariant v;
  v.object_class = object_class;
  v.mode = mode;
  v.coverage_flag = coverage_flag;
  v.blended = blended;
  v.culled = culled;
  v.day = day;
  v.reaches_bed = reaches_bed;
  v.rests = rests;
  v.terms = terms;
  v.may_discard = surface_may_discard(object_class, mode, coverage_flag);
  gpu::ShaderDesc desc = habitat_shader_desc();
  if (terms == 2) {
    // The still terms in texture slots 8-10, read a texel a pixel (the
    // sampler is never used). Only this program reads them.
    const char* names[3] = {"ambient_terms", "sunlit_terms", "caustic_terms"};
    for (int t = 0; t < 3; ++t) {
      desc.textures[8 + t] = {ShaderStage::Fragment, 8 + t};
      // Pairs 0 to 8 are taken by habitat_shader_desc, hence 9 to 11 for texture slots 8 to 10.
      add_pair(desc, 9 + t, 8 + t, 0, names[t]);
    }
  }
  // Fixes numbered constants in the shader text: 0 for reaching the bed, 1 for resting, 2 for the
  // terms. As literals they let the shader compiler remove branches the variant never takes.
  std::string fragment = with_constant(with_constant(desc.fragment_source, 0, reaches_bed ? 1 : 0).c_str(), 1,
                                       rests ? 1 : 0);
  fragment = with_constant(fragment.c_str(), 2, terms);
  if (day) fragment = with_day_light(fragment, "_621_tank_light");
  // Replaces values normally read from the uniform block by literals and keeps the other
  // components. Class 1, mode 7 and flag 0 give vec4(1.0, $.yzw) here and vec4($.x, 7.0, 0.0, $.w)
  // below. The names are looked up in the shader text, so renaming a uniform there means changing
  // these strings too.
  fragment = with_member_expression(fragment, "_621_optics", "vec4(" + std::to_string(object_class) + ".0, $.yzw)");
  fragment = with_member_expression(fragment, "_621_surface_options",
                                    "vec4($.x, " + std::to_string(mode) + ".0, " + std::to_string(coverage_flag) +
                                        ".0, $.w)");
  // A variant that may discard follows the depth layer and tests depth
  // before it shades; one that never discards writes its own depth and
  // marks the stencil like the depth layer does.
  // The terms are painted with a depth test of their own.
  if (v.may_discard && !blended && terms != 1) fragment = with_early_fragment_tests(fragment.c_str());
  const bool own_depth = !v.may_discard;
  // The depth layer's vertex program gets the same treatment. Without it the two programs could
  // round positions differently, and the colour layer would fail its depth test in specks.
  const std::string vertex = with_invariant_position(desc.vertex_source);
  // The description points into these two strings, so both have to live until make_shader has
  // returned.
  desc.fragment_source = fragment.c_str();
  desc.vertex_source = vertex.c_str();
  desc.label = "surface variant";
  desc.specialised = true;
  v.shader = gpu::make_shader(desc);
  gpu::PipelineDesc pipe = habitat_opaque_desc(v.shader, p.display);
  pipe.label = "surface variant";
  if (culled) cull_back(pipe);
  // Painting terms goes to the three off-screen images, so formats and sample count must match
  // prepare_still_terms_target and not the display. This case comes first: the depth test and
  // depth writes stay on, and no stencil is used because that target isn't shared with the water.
  if (terms == 1) {
    for (int i = 0; i < 3; ++i) pipe.colors[i].pixel_format = gpu::PixelFormat::RGBA16F;
    pipe.depth.pixel_format = gpu::PixelFormat::Depth;
    pipe.sample_count = 1;
  } else if (blended) {
    make_blended(pipe, alpha_blending());
  } else if (own_depth) {
    // Writes 1 where the surface is visible, which keeps the water colour out of those pixels.
    pipe.stencil = {true, gpu::CompareFunc::Always, 1, true};
  } else {
    // The depth layer has stored depth and stencil already. Tests made before shading would also
    // write depth for pixels the shader then discards, so writing here would fill the holes of a
    // cut-out surface.
    pipe.depth.write_enabled = false;
  }
  v.pipeline = gpu::make_pipeline(pipe);
  p.surface_variants.push_back(v);
  return p.surface_variants.back();
}

// Reads just the paint map, enough to find cut-out pixels without the cost of shading. It keeps
// the block slots of the general program, so one draw can supply the same data to either.
gpu::ShaderDesc surface_depth_shader_desc() {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::surface_depth_shader_vertex;
  desc.fragment_source = shaders::surface_depth_shader_fragment;
  desc.uniform_blocks[0] = {ShaderStage::Vertex, 0, sizeof(ObjectFrame), "object_frame"};
  desc.uniform_blocks[1] = {ShaderStage::Fragment, 1, sizeof(SurfaceFrame), "surface_frame"};
  desc.textures[0] = {ShaderStage::Fragment, 0};
  desc.samplers[0] = {ShaderStage::Fragment, 0};
  add_pair(desc, 0, 0, 0, "pigment_map");
  desc.label = "surface_depth_shader";
  return desc;
}

// The first eight textures go through sampler 0, the last four through sampler 1. There is no
// vertex-stage block: the vertex program gets no data from the draw. The names matter beyond this
// function, since the water variants choose by name which pairs to keep.
gpu::ShaderDesc water_shader_desc() {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::water_shader_vertex;
  desc.fragment_source = shaders::water_shader_fragment;
  desc.uniform_blocks[0] = {ShaderStage::Fragment, 0, sizeof(WaterFrame), "water_frame"};
  desc.samplers[0] = {ShaderStage::Fragment, 0};
  desc.samplers[1] = {ShaderStage::Fragment, 1};
  const char* names[12] = {"column_map",     "ripple_map",        "grain_map",        "caustic_map",
                           "reef_shadow",    "water_swimmer_map", "water_detail_map", "grain_response",
                           "night_ripples",  "sand_plate",        "sand_relief",      "bed_irradiance"};
  for (int t = 0; t < 12; ++t) {
    desc.textures[t] = {ShaderStage::Fragment, t};
    add_pair(desc, t, t, t < 8 ? 0 : 1, names[t]);
  }
  desc.label = "water_shader";
  return desc;
}

// Shares the object block with the main pass, so a fish block made with the light's
// view-projection can be used as it is.
gpu::ShaderDesc caster_shader_desc() {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::caster_shader_vertex;
  desc.fragment_source = shaders::caster_shader_fragment;
  desc.uniform_blocks[0] = {ShaderStage::Vertex, 0, sizeof(ObjectFrame), "object_frame"};
  desc.uniform_blocks[1] = {ShaderStage::Fragment, 1, sizeof(CasterParams), "caster_params"};
  desc.textures[0] = {ShaderStage::Fragment, 0};
  desc.samplers[0] = {ShaderStage::Fragment, 0};
  add_pair(desc, 0, 0, 0, "caster_paint");
  desc.label = "caster_shader";
  return desc;
}

gpu::ShaderDesc penumbra_shader_desc() {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::penumbra_shader_vertex;
  desc.fragment_source = shaders::penumbra_shader_fragment;
  desc.uniform_blocks[0] = {ShaderStage::Fragment, 0, sizeof(FilterParams), "filter_params"};
  desc.textures[0] = {ShaderStage::Fragment, 0};
  desc.samplers[0] = {ShaderStage::Fragment, 0};
  add_pair(desc, 0, 0, 0, "penumbra_source");
  desc.label = "penumbra_shader";
  return desc;
}

gpu::ShaderDesc bubbles_shader_desc() {
  gpu::ShaderDesc desc;
  desc.vertex_source = shaders::bubbles_shader_vertex;
  desc.fragment_source = shaders::bubbles_shader_fragment;
  desc.uniform_blocks[0] = {ShaderStage::Vertex, 0, sizeof(PlumeFrame), "plume_frame"};
  desc.uniform_blocks[1] = {ShaderStage::Fragment, 1, sizeof(BubbleLighting), "bubble_lighting"};
  desc.label = "bubbles_shader";
  return desc;
}

// Alpha uses factor One where colour uses SrcAlpha, so that an opaque target stays opaque. A
// source alpha of 0.25 over 1 gives 0.25 + 1 x 0.75 = 1; with SrcAlpha it would fall to 0.8125.
gpu::BlendState alpha_blending() {
  return {true, gpu::BlendFactor::SrcAlpha, gpu::BlendFactor::OneMinusSrcAlpha, gpu::BlendFactor::One,
          gpu::BlendFactor::OneMinusSrcAlpha};
}

// Runs a complete pass of its own, so call it between passes and not inside one. `bind` may be
// null and `block` empty for programs that read no texture or no uniforms. The pipeline must have
// been made for the target's format with no depth attachment.
void full_screen_pass(gpu::View target, gpu::Pipeline pipeline, const gpu::Bindings* bind, const char* label,
                      gpu::Range block) {
  gpu::Pass pass;
  // The old content needn't be loaded because the one triangle drawn below covers the whole
  // target.
  pass.action.colors[0].load_action = gpu::LoadAction::DontCare;
  pass.attachments.colors[0] = target;
  pass.label = label;
  gpu::begin_pass(pass);
  gpu::apply_pipeline(pipeline);
  if (bind) gpu::apply_bindings(*bind);
  if (block.size) gpu::apply_uniforms(0, block);
  gpu::draw(0, 3, 1);
  gpu::end_pass();
}

// The common case of full_screen_pass: one source texture in slot 0, one sampler in slot 0. Source
// and target must be different images, as a pass can't sample what it is drawing into.
void full_screen_filter(gpu::View target, gpu::Pipeline pipeline, gpu::View source, gpu::Sampler sampler,
                        const char* label, gpu::Range block) {
  gpu::Bindings bind;
  bind.views[0] = source;
  bind.samplers[0] = sampler;
  full_screen_pass(target, pipeline, &bind, label, block);
}

// Takes over the formats and sample count that a pipeline must share with the pass it is used in.
// Depth, stencil, culling and blending are left at their defaults for the caller to set.
gpu::PipelineDesc display_pipeline(gpu::Shader shader, const gpu::Environment& display, const char* label) {
  gpu::PipelineDesc desc;
  desc.shader = shader;
  desc.depth.pixel_format = display.depth_format;
  desc.colors[0].pixel_format = display.color_format;
  desc.sample_count = display.sample_count;
  desc.label = label;
  return desc;
}

// Expects an empty or released structure, since handles are overwritten without being destroyed.
// The general programs are required and a failure ends the creation with a message; the layered
// ones are optional and a failure just turns their flag off. Handles are stored in `out` as they
// are made, so release_reef_pipelines can find those of a creation that stopped half way.
void create_reef_pipelines(ReefPipelines& out, const gpu::Environment& display, bool software_device) {
  out.habitat_shader = gpu::make_shader(habitat_shader_desc());
  out.water_shader = gpu::make_shader(water_shader_desc());

  out.habitat_opaque = gpu::make_pipeline(habitat_opaque_desc(out.habitat_shader, display));

  // Fish shadow map.
  out.caster_shader = gpu::make_shader(caster_shader_desc());
  out.penumbra_shader = gpu::make_shader(penumbra_shader_desc());
  const int size = shadow_map_size(software_device);
  out.shadow_size = size;
  out.shadow_a = make_shadow_target(size, "fish shadow A");
  if (!valid(out.shadow_a.attachment) || !valid(out.shadow_a.texture)) fail("Fish shadow target unavailable");
  out.shadow_b = make_shadow_target(size, "fish shadow B");
  if (!valid(out.shadow_b.attachment) || !valid(out.shadow_b.texture)) fail("Fish shadow target unavailable");
  gpu::ImageDesc depth;
  depth.width = size;
  depth.height = size;
  depth.mip_levels = 1;
  depth.format = gpu::PixelFormat::Depth;
  depth.sample_count = 1;
  depth.render_target = true;
  depth.label = "fish shadow depth";
  out.shadow_depth_image = gpu::make_image(depth);
  out.shadow_depth_view =
      gpu::make_view({gpu::ViewKind::DepthStencilAttachment, out.shadow_depth_image, 0, 0, "fish shadow depth"});

  // Describes the shadow map as if it were a display, so habitat_opaque_desc can build for it. The
  // values repeat those of the targets made above and have to change with them.
  gpu::Environment shadow_target;
  shadow_target.color_format = gpu::PixelFormat::RGBA8;
  shadow_target.depth_format = gpu::PixelFormat::Depth;
  shadow_target.sample_count = 1;
  gpu::PipelineDesc caster = habitat_opaque_desc(out.caster_shader, shadow_target);
  caster.label = "caster opaque";
  out.caster_opaque = gpu::make_pipeline(caster);
  // Turns the description just used into the blended one. The opaque pipeline is already made, so
  // it isn't affected, but the order of these lines can't be swapped.
  make_blended(caster, caster_blending());
  caster.label = "caster blended";
  out.caster_blended = gpu::make_pipeline(caster);

  gpu::PipelineDesc penumbra;
  penumbra.shader = out.penumbra_shader;
  // The filter passes attach a colour image and no depth, and the pipeline has to say so.
  penumbra.depth.pixel_format = gpu::PixelFormat::None;
  penumbra.colors[0].pixel_format = gpu::PixelFormat::RGBA8;
  penumbra.sample_count = 1;
  penumbra.label = "penumbra";
  out.penumbra = gpu::make_pipeline(penumbra);

  gpu::SamplerDesc shadow_sampler;
  shadow_sampler.min_filter = gpu::Filter::Linear;
  shadow_sampler.mag_filter = gpu::Filter::Linear;
  shadow_sampler.mipmap_filter = gpu::Filter::Nearest;
  // Clamping stops a fish near one edge of the map from casting a shadow at the opposite edge.
  shadow_sampler.wrap_u = gpu::Wrap::ClampToEdge;
  shadow_sampler.wrap_v = gpu::Wrap::ClampToEdge;
  shadow_sampler.max_anisotropy = 1;
  shadow_sampler.label = "shadow sampler";
  out.shadow_sampler = gpu::make_sampler(shadow_sampler);
  if (!valid(out.caster_opaque) || !valid(out.caster_blended) || !valid(out.penumbra) ||
      !valid(out.shadow_depth_view)) {
    fail("Fish shadow pipeline unavailable");
  }

  gpu::PipelineDesc blended = habitat_opaque_desc(out.habitat_shader, display);
  make_blended(blended, alpha_blending());
  blended.label = "habitat blended";
  out.habitat_blended = gpu::make_pipeline(blended);

  out.bubbles_shader = gpu::make_shader(bubbles_shader_desc());
  gpu::PipelineDesc bubble = display_pipeline(out.bubbles_shader, display, "bubble");
  bubble.depth.compare = gpu::CompareFunc::LessEqual;
  // Bubbles are tested against the scene but leave no depth, so they don't cut each other out
  // where they overlap.
  bubble.depth.write_enabled = false;
  bubble.colors[0].blend = alpha_blending();
  bubble.cull_mode = gpu::CullMode::None;
  out.bubble = gpu::make_pipeline(bubble);
  if (!valid(out.bubble)) fail("Bubble pipeline unavailable");

  gpu::PipelineDesc water = display_pipeline(out.water_shader, display, "water");
  // The water passes at every pixel it covers and stores its own depth. It therefore has to be
  // drawn before the objects, which are then tested against it; drawn later it would paint over
  // them.
  water.depth.compare = gpu::CompareFunc::Always;
  water.depth.write_enabled = true;
  water.cull_mode = gpu::CullMode::None;
  out.water = gpu::make_pipeline(water);
  if (!valid(out.habitat_opaque) || !valid(out.habitat_blended) || !valid(out.water)) {
    fail("Native study shader or pipeline creation failed");
  }

  out.material_sampler = make_material_sampler(gpu::Wrap::Repeat, software_device, "material sampler");
  out.mirror_sampler = make_material_sampler(gpu::Wrap::MirroredRepeat, software_device, "mirror sampler");

  // surface_variant makes pipelines long after this function has returned and needs the same
  // formats then.
  out.display = display;
  // Set before the early return, so that a device without the layered programs is left with
  // definite values.
  out.layered_opaque = false;
  out.cull_closed = false;
  out.coarse_meshes = software_device;
  out.still_terms = software_device;
  // The layered variants below are edited GLSL made for the software
  // rasteriser alone; any other device draws one layer with the general
  // programs (and Direct3D has no HLSL for edited sources).
  if (!software_device) return;

  // Layered opaque drawing, where it pays; without it the opaque batches
  // are drawn in one layer as before.
  // Both layers place every vertex by the same arithmetic, so the colour
  // layer meets exactly the depth the first one stored.
  gpu::ShaderDesc depth_desc = surface_depth_shader_desc();
  // One text serves the depth, early-test and fill programs, and it must outlive all three
  // make_shader calls.
  const std::string invariant_vertex = with_invariant_position(depth_desc.vertex_source);
  depth_desc.vertex_source = invariant_vertex.c_str();
  out.surface_depth_shader = gpu::make_shader(depth_desc);
  gpu::ShaderDesc early = habitat_shader_desc();
  // Makes the depth test run before the shading, even though this program may discard. Pixels
  // hidden by a nearer surface then cost no shading at all.
  const std::string early_source = with_early_fragment_tests(early.fragment_source);
  early.fragment_source = early_source.c_str();
  early.vertex_source = invariant_vertex.c_str();
  early.label = "surface_early_shader";
  out.surface_early_shader = gpu::make_shader(early);
  gpu::PipelineDesc depth_only = habitat_opaque_desc(out.surface_depth_shader, display);
  // Colour is masked off; what remains of the draw is its depth and the 1 in the stencil that
  // keeps the water colour away.
  depth_only.colors[0].write_enabled = false;
  depth_only.stencil = {true, gpu::CompareFunc::Always, 1, true};
  depth_only.label = "surface depth";
  out.surface_depth = gpu::make_pipeline(depth_only);
  gpu::ShaderDesc fill_desc;
  fill_desc.vertex_source = invariant_vertex.c_str();
  fill_desc.fragment_source = shaders::surface_fill_shader_fragment;
  fill_desc.uniform_blocks[0] = {ShaderStage::Vertex, 0, sizeof(ObjectFrame), "object_frame"};
  // The surface block the draw supplies goes unread.
  fill_desc.uniform_blocks[1] = {ShaderStage::Fragment, 1, sizeof(SurfaceFrame), "surface_frame"};
  fill_desc.specialised = true;
  fill_desc.label = "surface_fill_shader";
  out.surface_fill_shader = gpu::make_shader(fill_desc);
  // The same state with a program that declares no texture, so it can't cut out pixels by the
  // paint map. It suits surfaces that are solid throughout.
  depth_only.shader = out.surface_fill_shader;
  depth_only.label = "surface fill";
  out.surface_fill = gpu::make_pipeline(depth_only);
  gpu::ShaderDesc caster_fill = caster_shader_desc();
  caster_fill.fragment_source = shaders::caster_fill_shader_fragment;
  // The program samples nothing, so its slots are emptied. The CasterParams block stays in slot 1,
  // so a draw can supply the same uniforms as for the general caster.
  caster_fill.textures[0] = {};
  caster_fill.samplers[0] = {};
  caster_fill.pairs[0] = {};
  caster_fill.label = "caster_fill_shader";
  out.caster_fill_shader = gpu::make_shader(caster_fill);
  gpu::Environment shadow_formats;
  shadow_formats.color_format = gpu::PixelFormat::RGBA8;
  shadow_formats.depth_format = gpu::PixelFormat::Depth;
  shadow_formats.sample_count = 1;
  gpu::PipelineDesc caster_fill_pipe = habitat_opaque_desc(out.caster_fill_shader, shadow_formats);
  caster_fill_pipe.label = "caster fill";
  out.caster_fill = gpu::make_pipeline(caster_fill_pipe);
  out.cull_closed = software_device;
  if (out.cull_closed) {
    gpu::PipelineDesc culled = habitat_opaque_desc(out.habitat_shader, display);
    cull_back(culled);
    culled.label = "habitat opaque culled";
    out.habitat_opaque_culled = gpu::make_pipeline(culled);
    // The description still carries the fill program from above, so the depth program is put back
    // first. The culling added next stays on for both culled pipelines.
    depth_only.shader = out.surface_depth_shader;
    cull_back(depth_only);
    depth_only.label = "surface depth culled";
    out.surface_depth_culled = gpu::make_pipeline(depth_only);
    depth_only.shader = out.surface_fill_shader;
    depth_only.label = "surface fill culled";
    out.surface_fill_culled = gpu::make_pipeline(depth_only);
    // Culling is used with all three pipelines or not at all. A depth layer that leaves out back
    // faces must be matched by the colour that follows it.
    out.cull_closed = valid(out.habitat_opaque_culled) && valid(out.surface_depth_culled) &&
                      valid(out.surface_fill_culled);
  }
  gpu::PipelineDesc colour = habitat_opaque_desc(out.surface_early_shader, display);
  // Depth is complete by now, and early tests would write it for discarded pixels too.
  colour.depth.write_enabled = false;
  colour.label = "surface colour";
  out.surface_colour = gpu::make_pipeline(colour);
  // The general program in one layer, with the stencil mark added. An opaque surface drawn without
  // the depth layer needs the mark just the same, or the water colour would cover it.
  gpu::PipelineDesc marking = habitat_opaque_desc(out.habitat_shader, display);
  marking.stencil = {true, gpu::CompareFunc::Always, 1, true};
  marking.label = "surface marking";
  out.surface_marking = gpu::make_pipeline(marking);

  // The water's variants (bits of water_parts: 1 surface, 2 sand, 4 depth,
  // 16 the shafts' map alone, 32 shafts read from that map).
  out.shaft_map = make_shadow_target(shaft_map_width, "light shafts", shaft_map_height);
  const bool shaft_map = valid(out.shaft_map.attachment) && valid(out.shaft_map.texture);
  // Builds one water program and its pipeline from a set of bits. Beyond those listed above, 64
  // sends the result to an RGBA8 image instead of the display, and 128 takes the depth from the
  // bed depth map. The bits go into the shader as constant 0 and also choose the textures and the
  // depth and stencil state here.
  auto water_variant = [&](gpu::Shader& shader, int parts, bool day, const char* label) {
    gpu::ShaderDesc desc = water_shader_desc();
    // Only the textures the variant still reads are paired.
    const std::string surface_maps = " ripple_map night_ripples ";
    const std::string colour_maps = " column_map water_detail_map ";
    // A copy to read from, because the loop clears and refills the list in `desc` while it walks.
    // Used pairs move to the front and keep their texture slots, so all variants accept the same
    // bindings.
    gpu::ShaderDesc all = desc;
    int kept = 0;
    for (const gpu::ShaderTextureSamplerPair& pair : all.pairs) {
      if (!pair.name) continue;
      // The spaces around the name make the search match whole names and not parts of longer ones.
      const std::string name = std::string(" ") + pair.name + " ";
      const bool surface = surface_maps.find(name) != std::string::npos;
      const bool colour = colour_maps.find(name) != std::string::npos;
      // Colour maps serve surface and sand, surface maps the surface alone, the rest the sand
      // alone. Parts 33 (1 + 32) keeps four pairs: column_map, ripple_map, water_detail_map and
      // night_ripples. Parts 34 keeps ten, and parts 4 keeps none.
      bool used = colour ? (parts & 3) != 0 : surface ? (parts & 1) != 0 : (parts & 2) != 0;
      if (parts & 16) used = name == " water_detail_map ";
      desc.pairs[kept] = {};
      if (used) desc.pairs[kept++] = pair;
    }
    for (int i = kept; i < gpu::max_texture_sampler_pairs; ++i) desc.pairs[i] = {};
    if (parts & 32) {
      desc.textures[12] = {ShaderStage::Fragment, 12};
      desc.samplers[2] = {ShaderStage::Fragment, 2};
      // Goes behind the pairs that were kept: index 4 for parts 33, index 12 for parts 35, where
      // all twelve stay.
      desc.pairs[kept] = {ShaderStage::Fragment, 12, 2, "shaft_map"};
    }
    if (parts & 128) {
      // The cached depth reads one map and nothing else, so all other pairs are dropped.
      for (int i = 0; i < gpu::max_texture_sampler_pairs; ++i) desc.pairs[i] = {};
      desc.textures[13] = {ShaderStage::Fragment, 13};
      desc.samplers[2] = {ShaderStage::Fragment, 2};
      desc.pairs[0] = {ShaderStage::Fragment, 13, 2, "bed_depth_map"};
    }
    std::string source = with_constant(desc.fragment_source, 0, parts);
    if (day) source = with_day_light(source, "_609_water_light");
    desc.fragment_source = source.c_str();
    desc.label = label;
    desc.specialised = true;
    shader = gpu::make_shader(desc);
    gpu::PipelineDesc pipe = display_pipeline(shader, display, label);
    pipe.cull_mode = gpu::CullMode::None;
    // Three kinds of target. The shaft map and the bed depth map are RGBA8 images without depth;
    // parts 4 and 128 write depth and no colour; the bands write colour alone.
    if (parts == 16 || (parts & 64) != 0) {
      pipe.depth.pixel_format = gpu::PixelFormat::None;
      pipe.colors[0].pixel_format = gpu::PixelFormat::RGBA8;
      pipe.sample_count = 1;
    } else if (parts == 4 || parts == 128) {
      pipe.depth.compare = gpu::CompareFunc::Always;
      pipe.depth.write_enabled = true;
      pipe.colors[0].write_enabled = false;
    } else {
      pipe.depth.compare = gpu::CompareFunc::Always;
      pipe.depth.write_enabled = false;
      // Draws where no opaque surface has left its 1, and changes nothing in the stencil, so
      // several bands can follow one another. Depth isn't compared, as the stencil already says
      // what is visible.
      pipe.stencil = {true, gpu::CompareFunc::Equal, 0, false};
    }
    return gpu::make_pipeline(pipe);
  };
  out.water_depth = water_variant(out.water_depth_shader, 4, false, "water depth");
  // Parts 68 (4 + 64) computes the same depth as water_depth but stores it as colour in
  // p.bed_depth. water_depth_cached then reads it back, which saves the computation while the view
  // stays the same size and the map is painted.
  out.bed_depth_paint = water_variant(out.bed_depth_paint_shader, 4 | 64, false, "bed depth map");
  out.water_depth_cached = water_variant(out.water_depth_cached_shader, 128, false, "water depth");
  const char* const band_labels[2][water_band_count] = {
      {"water surface", "water horizon", "water fogged sand", "water sand"},
      {"water surface by day", "water horizon by day", "water fogged sand by day", "water sand by day"}};
  if (shaft_map) out.shafts = water_variant(out.shaft_shader, 16, false, "light shafts");
  // Without a usable shaft map the bit stays out and the bands work the shafts out themselves:
  // parts 1, 3, 10 and 2 instead of 33, 35, 42 and 34.
  const int from_map = valid(out.shafts) ? 32 : 0;
  for (int day = 0; day < 2; ++day) {
    const int parts[water_band_count] = {1 | from_map, 3 | from_map, 2 | 8 | from_map, 2 | from_map};
    for (int band = 0; band < water_band_count; ++band) {
      WaterBand& b = out.water_bands[day][band];
      b.pipeline = water_variant(b.shader, parts[band], day != 0, band_labels[day][band]);
    }
  }
  // The pieces depend on each other: water drawn by stencil needs opaque draws that mark it, and
  // the colour layer needs the depth layer. If one of those listed is missing, the whole layering
  // is off and the general pipelines above take over.
  out.layered_opaque = software_device && valid(out.surface_depth) && valid(out.surface_colour) &&
                       valid(out.surface_marking) && valid(out.surface_fill) && valid(out.caster_fill) &&
                       valid(out.water_depth) && valid(out.water_bands[0][0].pipeline) &&
                       valid(out.water_bands[0][1].pipeline) && valid(out.water_bands[0][2].pipeline) &&
                       valid(out.water_bands[0][3].pipeline);
}

// Pipelines are destroyed before the shaders they were made from, and views before their images.
// Handles are zeroed on the way, so a second call, or a call after a creation that failed part
// way, skips what isn't there.
void release_reef_pipelines(ReefPipelines& p) {
  auto pipeline = [](gpu::Pipeline& h) {
    if (h.id) gpu::destroy_pipeline(h);
    h = {};
  };
  auto shader = [](gpu::Shader& h) {
    if (h.id) gpu::destroy_shader(h);
    h = {};
  };
  auto sampler = [](gpu::Sampler& h) {
    if (h.id) gpu::destroy_sampler(h);
    h = {};
  };
  // Variants own their shader as well as their pipeline, and there are as many as were asked for
  // while drawing.
  for (SurfaceVariant& v : p.surface_variants) {
    pipeline(v.pipeline);
    shader(v.shader);
  }
  p.surface_variants.clear();
  pipeline(p.surface_depth);
  pipeline(p.surface_fill);
  pipeline(p.habitat_opaque_culled);
  pipeline(p.surface_depth_culled);
  pipeline(p.surface_fill_culled);
  // The flags fall together with the objects they vouch for, so a renderer that reads them
  // afterwards doesn't choose a pipeline that is gone.
  p.cull_closed = false;
  p.coarse_meshes = false;
  p.still_terms = false;
  release_still_terms(p);
  pipeline(p.caster_fill);
  shader(p.caster_fill_shader);
  pipeline(p.surface_colour);
  pipeline(p.surface_marking);
  shader(p.surface_fill_shader);
  pipeline(p.water_depth);
  for (auto& bands : p.water_bands) {
    for (WaterBand& b : bands) {
      pipeline(b.pipeline);
      shader(b.shader);
    }
  }
  shader(p.water_depth_shader);
  pipeline(p.bed_depth_paint);
  shader(p.bed_depth_paint_shader);
  pipeline(p.water_depth_cached);
  shader(p.water_depth_cached_shader);
  destroy_target(p.bed_depth);
  p.bed_depth_width = 0;
  p.bed_depth_height = 0;
  p.bed_depth_painted = false;
  pipeline(p.shafts);
  shader(p.shaft_shader);
  destroy_target(p.shaft_map);
  shader(p.surface_depth_shader);
  shader(p.surface_early_shader);
  p.layered_opaque = false;
  pipeline(p.caster_opaque);
  pipeline(p.caster_blended);
  pipeline(p.penumbra);
  shader(p.caster_shader);
  shader(p.penumbra_shader);
  sampler(p.shadow_sampler);
  if (p.shadow_depth_view.id) gpu::destroy_view(p.shadow_depth_view);
  if (p.shadow_depth_image.id) gpu::destroy_image(p.shadow_depth_image);
  p.shadow_depth_view = {};
  p.shadow_depth_image = {};
  destroy_target(p.shadow_a);
  destroy_target(p.shadow_b);
  pipeline(p.bubble);
  shader(p.bubbles_shader);
  pipeline(p.water);
  pipeline(p.habitat_blended);
  pipeline(p.habitat_opaque);
  shader(p.water_shader);
  // Comes this late because several pipelines share it: the blended one, the opaque one with its
  // culled form, and the marking one.
  shader(p.habitat_shader);
  sampler(p.material_sampler);
  sampler(p.mirror_sampler);
  p.shadow_size = 0;
}

}  // namespace tidemere
