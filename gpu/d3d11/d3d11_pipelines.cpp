// Pipelines of the Direct3D 11 backend: the input layout and the three
// fixed-function state objects, made once when the pipeline is made.
#include <algorithm>

#include "gpu/d3d11/d3d11_backend.h"

namespace gpu::d3d11 {

namespace {

// Builds a pipeline record from its description: an input layout checked against the vertex
// stage's code, then the rasterizer, depth-stencil and blend states. make_pipeline gathers the
// vertex attributes, filling in offsets and strides, and has make_states create the rest through
// the small enum translators. A failure releases what was made and marks the slot Failed, yet the
// caller still gets the id. apply_pipeline later binds the finished objects without creating more.
// The slot number below is one past the last vertex buffer, for shader inputs that have no data.
constexpr UINT unbound_input_slot = max_vertex_buffers;


DXGI_FORMAT vertex_format(VertexFormat format) {
  switch (format) {
    case VertexFormat::Float: return DXGI_FORMAT_R32_FLOAT;
    case VertexFormat::Float2: return DXGI_FORMAT_R32G32_FLOAT;
    case VertexFormat::Float3: return DXGI_FORMAT_R32G32B32_FLOAT;
    case VertexFormat::Float4: return DXGI_FORMAT_R32G32B32A32_FLOAT;
    // The normalised byte formats reach the shader as floats: signed bytes as -1 to 1, unsigned
    // ones as 0 to 1.
    case VertexFormat::Byte4N: return DXGI_FORMAT_R8G8B8A8_SNORM;
    case VertexFormat::UByte4N: return DXGI_FORMAT_R8G8B8A8_UNORM;
    case VertexFormat::Invalid: break;
  }
  return DXGI_FORMAT_UNKNOWN;
}

D3D11_COMPARISON_FUNC compare_func(CompareFunc compare) {
  switch (compare) {
    case CompareFunc::Never: return D3D11_COMPARISON_NEVER;
    case CompareFunc::Less: return D3D11_COMPARISON_LESS;
    case CompareFunc::Equal: return D3D11_COMPARISON_EQUAL;
    case CompareFunc::LessEqual: return D3D11_COMPARISON_LESS_EQUAL;
    case CompareFunc::Greater: return D3D11_COMPARISON_GREATER;
    case CompareFunc::NotEqual: return D3D11_COMPARISON_NOT_EQUAL;
    case CompareFunc::GreaterEqual: return D3D11_COMPARISON_GREATER_EQUAL;
    // Takes Always and also Default, so a stencil comparison left unset passes.
    default: return D3D11_COMPARISON_ALWAYS;
  }
}

// The fallback stands in for Default because it depends on the side: make_states passes ONE for
// sources and ZERO for destinations, which together simply replace the old colour.
D3D11_BLEND blend_factor(BlendFactor factor, D3D11_BLEND fallback) {
  switch (factor) {
    case BlendFactor::Zero: return D3D11_BLEND_ZERO;
    case BlendFactor::One: return D3D11_BLEND_ONE;
    case BlendFactor::SrcColor: return D3D11_BLEND_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor: return D3D11_BLEND_INV_SRC_COLOR;
    case BlendFactor::SrcAlpha: return D3D11_BLEND_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return D3D11_BLEND_INV_SRC_ALPHA;
    case BlendFactor::DstColor: return D3D11_BLEND_DEST_COLOR;
    case BlendFactor::OneMinusDstColor: return D3D11_BLEND_INV_DEST_COLOR;
    case BlendFactor::DstAlpha: return D3D11_BLEND_DEST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return D3D11_BLEND_INV_DEST_ALPHA;
    case BlendFactor::Default: return fallback;
  }
  return fallback;
}

// The alpha factors may not name colours in Direct3D: a colour factor there
// means the same channel's alpha.
D3D11_BLEND alpha_factor(BlendFactor factor, D3D11_BLEND fallback) {
  switch (factor) {
    case BlendFactor::SrcColor: return D3D11_BLEND_SRC_ALPHA;
    case BlendFactor::OneMinusSrcColor: return D3D11_BLEND_INV_SRC_ALPHA;
    case BlendFactor::DstColor: return D3D11_BLEND_DEST_ALPHA;
    case BlendFactor::OneMinusDstColor: return D3D11_BLEND_INV_DEST_ALPHA;
    default: return blend_factor(factor, fallback);
  }
}

// Stops at the first state Direct3D refuses and leaves the earlier ones in p, where make_pipeline
// releases them. It also sets has_depth and stencil_reference in the record.
bool make_states(const PipelineDesc& desc, PipelineRecord& p) {
  Device& d = device();
  D3D11_RASTERIZER_DESC rd{};
  rd.FillMode = D3D11_FILL_SOLID;
  rd.CullMode = desc.cull_mode == CullMode::Front ? D3D11_CULL_FRONT
                : desc.cull_mode == CullMode::Back ? D3D11_CULL_BACK
                                                   : D3D11_CULL_NONE;
  // Screen-space counter-clockwise is the front face unless told otherwise.
  rd.FrontCounterClockwise = desc.face_winding == FaceWinding::CW ? FALSE : TRUE;
  // The descriptor starts zeroed, which would switch depth clipping off, so it has to be set here.
  rd.DepthClipEnable = TRUE;
  // Scissoring has no switch in the description; begin_pass sets a rectangle covering the whole
  // pass, so nothing is cut until apply_scissor_rect narrows it.
  rd.ScissorEnable = TRUE;
  rd.MultisampleEnable = TRUE;
  if (FAILED(d.device->CreateRasterizerState(&rd, &p.rasterizer))) return false;

  D3D11_DEPTH_STENCIL_DESC dd{};
  // Without a depth format, the depth test, depth writes and the stencil test are off, whatever
  // else the description asks for.
  p.has_depth = desc.depth.pixel_format != PixelFormat::None;
  dd.DepthEnable = p.has_depth ? TRUE : FALSE;
  dd.DepthWriteMask = p.has_depth && desc.depth.write_enabled ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO;
  // Default means Always for depth, so an unset comparison rejects nothing while writes still
  // follow write_enabled.
  dd.DepthFunc = compare_func(desc.depth.compare == CompareFunc::Default ? CompareFunc::Always : desc.depth.compare);
  dd.StencilEnable = desc.stencil.enabled && p.has_depth ? TRUE : FALSE;
  dd.StencilReadMask = 0xFF;
  // Without replace the stencil is tested but left unchanged: the mask is zero and the pass
  // operation keeps the value.
  dd.StencilWriteMask = desc.stencil.replace ? 0xFF : 0x00;
  D3D11_DEPTH_STENCILOP_DESC face{};
  face.StencilFailOp = D3D11_STENCIL_OP_KEEP;
  face.StencilDepthFailOp = D3D11_STENCIL_OP_KEEP;
  face.StencilPassOp = desc.stencil.replace ? D3D11_STENCIL_OP_REPLACE : D3D11_STENCIL_OP_KEEP;
  face.StencilFunc = compare_func(desc.stencil.compare);
  dd.FrontFace = face;
  dd.BackFace = face;
  // The reference value is not part of the state object, so it is stored for apply_pipeline to
  // pass when it binds the state.
  p.stencil_reference = desc.stencil.reference;
  if (FAILED(d.device->CreateDepthStencilState(&dd, &p.depth_stencil))) return false;

  D3D11_BLEND_DESC bd{};
  bd.AlphaToCoverageEnable = desc.alpha_to_coverage ? TRUE : FALSE;
  // Without this Direct3D would apply entry 0 to all targets and ignore the others.
  bd.IndependentBlendEnable = TRUE;
  // A count of zero is read as one colour target, so blending set on colors[0] works with the
  // count left unset.
  const int color_count = desc.color_count > 0 ? desc.color_count : 1;
  for (int i = 0; i < max_color_attachments; ++i) {
    const ColorTargetState& c = desc.colors[i];
    D3D11_RENDER_TARGET_BLEND_DESC& t = bd.RenderTarget[i];
    t.BlendEnable = i < color_count && c.blend.enabled ? TRUE : FALSE;
    t.SrcBlend = blend_factor(c.blend.src_factor_rgb, D3D11_BLEND_ONE);
    t.DestBlend = blend_factor(c.blend.dst_factor_rgb, D3D11_BLEND_ZERO);
    t.BlendOp = D3D11_BLEND_OP_ADD;
    t.SrcBlendAlpha = alpha_factor(c.blend.src_factor_alpha, D3D11_BLEND_ONE);
    t.DestBlendAlpha = alpha_factor(c.blend.dst_factor_alpha, D3D11_BLEND_ZERO);
    t.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    t.RenderTargetWriteMask = c.write_enabled ? D3D11_COLOR_WRITE_ENABLE_ALL : 0;
  }
  return SUCCEEDED(d.device->CreateBlendState(&bd, &p.blend));
}

}  // namespace

Pipeline make_pipeline(const PipelineDesc& desc) {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.pipelines, "pipeline", log);
  if (!id) return {};
  auto* slot = d.pipelines.slot(id);
  PipelineRecord& p = slot->item;
  const char* label = label_of(desc.label);
  const ShaderRecord* shader = d.shaders.valid(desc.shader.id);
  // Set by the first steps that fail, and tested before later ones run; the objects already made
  // are released at one place near the end.
  const char* problem = nullptr;
  if (!shader) problem = "its shader is not valid";
  if (desc.color_count < 0 || desc.color_count > max_color_attachments) problem = "colour count out of range";
  // An id rather than a pointer, so apply_pipeline and draw can notice that the shader was
  // destroyed.
  p.shader_id = desc.shader.id;
  p.label = label;

  // Packed offsets and strides are filled in for buffers that declare none.
  std::array<int, max_vertex_buffers> packed{};
  // An offset of zero may be either intended or unset. One non-zero offset in a buffer settles it:
  // the offsets of that buffer are then taken as written.
  bool explicit_offsets[max_vertex_buffers] = {};
  for (const VertexAttribute& a : desc.layout.attrs)
    if (a.format != VertexFormat::Invalid && a.offset != 0 && a.buffer_index >= 0 && a.buffer_index < max_vertex_buffers)
      explicit_offsets[a.buffer_index] = true;
  std::vector<D3D11_INPUT_ELEMENT_DESC> elements;
  for (int i = 0; i < max_vertex_attributes && !problem; ++i) {
    const VertexAttribute& a = desc.layout.attrs[i];
    if (a.format == VertexFormat::Invalid) continue;
    if (a.buffer_index < 0 || a.buffer_index >= max_vertex_buffers || a.offset < 0) {
      problem = "vertex attribute out of range";
      break;
    }
    const int size = vertex_format_size(a.format);
    // With no stride and no offsets, attributes follow each other in index order: a Float3 and
    // then a Float2 in one buffer land at 0 and 12, and packed ends at 20.
    const bool automatic = desc.layout.buffers[a.buffer_index].stride == 0 && !explicit_offsets[a.buffer_index];
    const int offset = automatic ? packed[a.buffer_index] : a.offset;
    // The maximum is needed because explicit offsets can come in any order: 8 bytes at 12 followed
    // by 12 bytes at 0 must still end at 20.
    packed[a.buffer_index] = std::max(packed[a.buffer_index], offset + size);
    // apply_bindings binds just the buffers marked here.
    p.buffer_used[a.buffer_index] = true;
    const bool per_instance = desc.layout.buffers[a.buffer_index].per_instance;
    // Attribute N is the semantic TEXCOORD N of the vertex stage.
    elements.push_back({"TEXCOORD", static_cast<UINT>(i), vertex_format(a.format), static_cast<UINT>(a.buffer_index),
                        static_cast<UINT>(offset),
                        per_instance ? D3D11_INPUT_PER_INSTANCE_DATA : D3D11_INPUT_PER_VERTEX_DATA,
                        per_instance ? 1u : 0u});
  }
  // An attribute the vertex stage reads but the layout leaves out reads
  // zero, from an input slot no buffer is ever bound to (OpenGL gives the
  // same for the components a test or program relies on).
  if (shader && !problem) {
    // CreateInputLayout fails when the vertex stage has an input that no element describes, so the
    // missing ones are added to the list.
    for (int input : shader->vertex_inputs) {
      if (input >= 0 && input < max_vertex_attributes && desc.layout.attrs[input].format != VertexFormat::Invalid)
        continue;
      elements.push_back({"TEXCOORD", static_cast<UINT>(input), DXGI_FORMAT_R32G32B32A32_FLOAT, unbound_input_slot,
                          0, D3D11_INPUT_PER_VERTEX_DATA, 0});
    }
  }
  for (int b = 0; b < max_vertex_buffers; ++b) {
    const int stride = desc.layout.buffers[b].stride;
    if (stride < 0) problem = "negative vertex stride";
    // A declared stride wins; otherwise the end of the furthest attribute is used, 20 in the
    // Float3 and Float2 case.
    p.strides[static_cast<size_t>(b)] = static_cast<UINT>(stride > 0 ? stride : packed[b]);
  }
  p.index_type = desc.index_type == IndexType::Default ? IndexType::None : desc.index_type;
  // With no elements the layout stays unset and none is bound, which suits a vertex stage without
  // inputs. The test of problem also guarantees that shader is not null here.
  if (!problem && !elements.empty() &&
      FAILED(d.device->CreateInputLayout(elements.data(), static_cast<UINT>(elements.size()),
                                         shader->vertex_code.data(), shader->vertex_code.size(), &p.input_layout)))
    problem = "the vertex layout does not match the vertex stage's inputs";
  if (!problem && !make_states(desc, p)) problem = "Direct3D refused its fixed-function state";
  if (problem) {
    log("pipeline '%s': %s", label, problem);
    release(p.input_layout);
    release(p.rasterizer);
    release(p.depth_stencil);
    release(p.blend);
  }
  // The id is returned for a failed pipeline too, so the caller can query its state and destroy
  // it.
  slot->state = problem ? ResourceState::Failed : ResourceState::Valid;
  return {id};
}

void destroy_pipeline(Pipeline pipeline) {
  Device& d = device();
  // Destroying the current pipeline turns draws off until another one is applied.
  if (d.draw.pipeline_id == pipeline.id) {
    d.draw.pipeline_id = 0;
    d.draw.pipeline_valid = false;
  }
  if (auto* slot = d.pipelines.slot(pipeline.id)) {
    release(slot->item.input_layout);
    release(slot->item.rasterizer);
    release(slot->item.depth_stencil);
    release(slot->item.blend);
    // The slot goes back to the pool last, once the objects in its record have been released.
    d.pipelines.release(pipeline.id);
  }
}

}  // namespace gpu::d3d11
