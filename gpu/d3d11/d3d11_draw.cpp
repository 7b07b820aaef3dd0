// Passes and drawing in the Direct3D 11 backend: render-target binding, load
// actions, resolves at the end of a pass, bindings, uniform blocks and the
// draws themselves, each skipped when something it reads is not valid.
#include <algorithm>
#include <cstring>

#include "gpu/d3d11/d3d11_backend.h"

namespace gpu::d3d11 {

namespace {

// The image behind a live view of the given kind, or null.
const ImageRecord* image_of(uint32_t view_id, ViewKind kind, const ViewRecord** out_view = nullptr) {
  Device& d = device();
  const ViewRecord* view = d.views.valid(view_id);
  if (!view || view->kind != kind) return nullptr;
  // Written before the image is looked up, so a caller can get a view together with a null image
  // and must test the returned image first.
  if (out_view) *out_view = view;
  return d.images.valid(view->image_id);
}

}  // namespace

// Checks the attachments before touching the context. A pass that fails the checks stays active
// but not valid: end_pass still closes it, while the viewport, scissor, pipeline and draw calls in
// between return early.
void begin_pass(const Pass& pass) {
  Device& d = device();
  if (!d.valid) return;
  if (d.pass.active) {
    log("begin_pass inside a pass; the previous pass is ended first");
    end_pass();
  }
  const Attachments a = pass_attachments(pass);
  d.pass = PassState{};
  d.pass.active = true;
  // Pipeline and bindings do not carry over between passes; they have to be applied again after
  // begin_pass.
  d.draw = DrawState{};

  bool ok = true;
  PassExtent extent;
  ID3D11RenderTargetView* colors[max_color_attachments] = {};
  for (int i = 0; i < max_color_attachments; ++i) {
    if (!a.colors[i].id) continue;
    const ViewRecord* view = nullptr;
    const ImageRecord* image = image_of(a.colors[i].id, ViewKind::ColorAttachment, &view);
    if (!image || !extent.fits(*image, view->base_mip)) {
      ok = false;
      // The loop goes on after a bad attachment, but the pass is already marked as failed and one
      // message covers it below.
      continue;
    }
    colors[i] = view->color;
    // Ends as the highest slot in use plus one, not the number of attachments: colours in slots 0
    // and 2 give 3. end_pass passes over the gap because its resolve id is zero.
    d.pass.color_count = i + 1;
    d.pass.color_views[static_cast<size_t>(i)] = a.colors[i].id;
    d.pass.resolve_views[static_cast<size_t>(i)] = a.resolves[i].id;
  }
  ID3D11DepthStencilView* depth = nullptr;
  bool stencil = false;
  if (a.depth_stencil.id) {
    const ViewRecord* view = nullptr;
    const ImageRecord* image = image_of(a.depth_stencil.id, ViewKind::DepthStencilAttachment, &view);
    if (!image || !extent.fits(*image, view->base_mip)) {
      ok = false;
    } else {
      depth = view->depth_stencil;
      stencil = d3d_format(image->format).stencil;
    }
  }
  // The width is still zero when no attachment supplied a size, so a pass with neither colour nor
  // depth is refused.
  if (extent.width == 0) ok = false;
  d.pass.valid = ok;
  d.pass.width = extent.width;
  d.pass.height = extent.height;
  if (!ok) {
    log("pass '%s': attachments are missing, invalid or do not match; its draws are skipped", label_of(pass.label));
    return;
  }
  // Textures sampled by the previous pass may be this pass's targets.
  ID3D11ShaderResourceView* none[max_texture_slots] = {};
  d.context->PSSetShaderResources(0, max_texture_slots, none);
  d.context->VSSetShaderResources(0, max_texture_slots, none);
  // Unused slots are passed as null, so attachment i stays at output slot i even when there are
  // gaps.
  d.context->OMSetRenderTargets(max_color_attachments, colors, depth);
  for (int i = 0; i < max_color_attachments; ++i) {
    const ColorAction& c = pass.action.colors[i];
    // Default clears just as Clear does; with other load actions the old contents stay.
    if (colors[i] && (c.load_action == LoadAction::Default || c.load_action == LoadAction::Clear)) {
      const FLOAT value[4] = {c.clear_value.r, c.clear_value.g, c.clear_value.b, c.clear_value.a};
      d.context->ClearRenderTargetView(colors[i], value);
    }
  }
  const DepthAction& da = pass.action.depth;
  if (depth && (da.load_action == LoadAction::Default || da.load_action == LoadAction::Clear))
    d.context->ClearDepthStencilView(depth, D3D11_CLEAR_DEPTH | (stencil ? D3D11_CLEAR_STENCIL : 0),
                                     da.clear_value, 0);
  // Viewport and scissor persist in the context, and make_states turns scissoring on for its
  // pipelines, so both are reset here to the full pass; otherwise an earlier pass's smaller
  // rectangle would cut this one.
  const D3D11_VIEWPORT viewport = {0, 0, static_cast<FLOAT>(extent.width), static_cast<FLOAT>(extent.height), 0, 1};
  d.context->RSSetViewports(1, &viewport);
  const D3D11_RECT all = {0, 0, extent.width, extent.height};
  d.context->RSSetScissorRects(1, &all);
}

void apply_viewport(int x, int y, int width, int height) {
  Device& d = device();
  // Outside a valid pass the call is dropped, not remembered: begin_pass sets its own full-size
  // viewport.
  if (!d.pass.valid) return;
  // Row 0 is the top in Direct3D as in the layer.
  const D3D11_VIEWPORT viewport = {static_cast<FLOAT>(x), static_cast<FLOAT>(y), static_cast<FLOAT>(width),
                                   static_cast<FLOAT>(height), 0, 1};
  d.context->RSSetViewports(1, &viewport);
}

void apply_scissor_rect(int x, int y, int width, int height) {
  Device& d = device();
  if (!d.pass.valid) return;
  // Direct3D takes edges rather than a size: x = 10 with width = 30 gives left 10 and right 40. A
  // negative size is treated as zero, which leaves an empty rectangle that lets no pixel through.
  const D3D11_RECT rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
  d.context->RSSetScissorRects(1, &rect);
}

void end_pass() {
  Device& d = device();
  if (!d.pass.active) return;
  if (d.pass.valid) {
    // The targets are unbound before the resolves and copies below use those textures as sources.
    d.context->OMSetRenderTargets(0, nullptr, nullptr);
    // Multisampled colour is resolved into the single-sampled resolve views.
    for (int i = 0; i < d.pass.color_count; ++i) {
      const uint32_t resolve_id = d.pass.resolve_views[static_cast<size_t>(i)];
      if (!resolve_id) continue;
      const ViewRecord* view = nullptr;
      // Both views are looked up again by id, since they may have been destroyed after begin_pass
      // stored them.
      const ImageRecord* target = image_of(resolve_id, ViewKind::ResolveAttachment, &view);
      const ViewRecord* color_view = nullptr;
      const ImageRecord* source = image_of(d.pass.color_views[static_cast<size_t>(i)], ViewKind::ColorAttachment,
                                           &color_view);
      if (!target || !source) {
        log("end_pass: resolve view %d is not valid", i);
        continue;
      }
      // Source and target must agree in size and format. A mismatch is found here rather than in
      // begin_pass, so it costs this one resolve and not the draws of the pass.
      if (!level_is(*target, view->base_mip, d.pass.width, d.pass.height) || target->format != source->format) {
        log("end_pass: resolve view %d does not match the pass", i);
        continue;
      }
      // For array slice 0 the subresource index equals the mip level: level 2 of 5 is subresource
      // 2.
      const UINT to = D3D11CalcSubresource(static_cast<UINT>(view->base_mip), 0, static_cast<UINT>(target->mip_levels));
      // A multisampled texture has a single mip level, hence source subresource 0.
      // ResolveSubresource does not accept a single-sampled source, so that case is copied from
      // the level the colour view renders to.
      if (source->sample_count > 1) {
        d.context->ResolveSubresource(target->texture, to, source->texture, 0, d3d_format(source->format).texture);
      } else {
        const UINT from = D3D11CalcSubresource(static_cast<UINT>(color_view->base_mip), 0,
                                               static_cast<UINT>(source->mip_levels));
        d.context->CopySubresourceRegion(target->texture, to, 0, 0, 0, source->texture, from, nullptr);
      }
    }
  }
  // Reset for failed passes too, so the next begin_pass does not find one still active.
  d.pass = PassState{};
  d.draw = DrawState{};
}

void commit() {
  Device& d = device();
  if (!d.valid) return;
  // Ending an open pass first puts its resolves into the same flush.
  if (d.pass.active) end_pass();
  d.context->Flush();
}

// ---------------------------------------------------------------- drawing

namespace {

// One buffer serves both stages, though its register may differ between them; a negative register
// means that stage gets no binding.
void bind_uniform_buffer(const ShaderBlock& block, ID3D11Buffer* buffer) {
  Device& d = device();
  if (block.vertex_register >= 0) d.context->VSSetConstantBuffers(static_cast<UINT>(block.vertex_register), 1, &buffer);
  if (block.fragment_register >= 0)
    d.context->PSSetConstantBuffers(static_cast<UINT>(block.fragment_register), 1, &buffer);
}

}  // namespace

void apply_pipeline(Pipeline handle) {
  Device& d = device();
  d.draw.pipeline_id = handle.id;
  // Both flags are cleared before the checks, so an early return leaves draws disabled instead of
  // running with the previous pipeline.
  d.draw.pipeline_valid = false;
  d.draw.bindings_valid = false;
  if (!d.pass.valid) return;
  const PipelineRecord* p = d.pipelines.valid(handle.id);
  // The pipeline keeps its shader by id, and the shader can be gone while the pipeline lives, so
  // both lookups are needed.
  const ShaderRecord* shader = p ? d.shaders.valid(p->shader_id) : nullptr;
  if (!shader) return;
  d.draw.pipeline_valid = true;
  if (d.stages.recording) stage_boundary(p->label.c_str());

  d.context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  d.context->IASetInputLayout(p->input_layout);
  d.context->VSSetShader(shader->vertex, nullptr, 0);
  d.context->PSSetShader(shader->pixel, nullptr, 0);
  d.context->RSSetState(p->rasterizer);
  d.context->OMSetDepthStencilState(p->depth_stencil, p->stencil_reference);
  // A null blend factor stands for 1, 1, 1, 1, and the mask enables every sample.
  d.context->OMSetBlendState(p->blend, nullptr, 0xFFFFFFFFu);
  // Blocks keep what was last written to their slot until written again.
  for (int slot = 0; slot < max_uniform_slots; ++slot) {
    const ShaderBlock& block = shader->blocks[static_cast<size_t>(slot)];
    if (block.used && d.uniform_buffers[static_cast<size_t>(slot)])
      bind_uniform_buffer(block, d.uniform_buffers[static_cast<size_t>(slot)]);
  }
  // A pipeline that reads no bindings can draw at once; others have to wait for apply_bindings,
  // even if bindings were applied for the previous pipeline.
  d.draw.bindings_valid = !reads_bindings(*p, *shader);
}

void apply_bindings(const Bindings& b) {
  Device& d = device();
  d.draw.bindings_valid = false;
  if (!d.draw.pipeline_valid) return;
  const PipelineRecord* p = d.pipelines.valid(d.draw.pipeline_id);
  const ShaderRecord* shader = p ? d.shaders.valid(p->shader_id) : nullptr;
  // The lookups below are dereferenced without null tests and rely on this check having passed.
  if (!shader || !bindings_usable(d, *p, *shader, b)) return;

  for (int i = 0; i < max_vertex_buffers; ++i) {
    if (!p->buffer_used[i]) continue;
    ID3D11Buffer* buffer = d.buffers.valid(b.vertex_buffers[i].id)->buffer;
    // The stride belongs to the pipeline and the offset to the bindings, so one pipeline can read
    // from different places in a buffer.
    const UINT stride = p->strides[static_cast<size_t>(i)];
    const UINT offset = static_cast<UINT>(b.vertex_buffer_offsets[i]);
    d.context->IASetVertexBuffers(static_cast<UINT>(i), 1, &buffer, &stride, &offset);
  }
  if (p->index_type != IndexType::None)
    d.context->IASetIndexBuffer(d.buffers.valid(b.index_buffer.id)->buffer,
                                p->index_type == IndexType::Uint32 ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT,
                                static_cast<UINT>(b.index_buffer_offset));
  for (const ShaderPair& pair : shader->pairs) {
    // Slots index the caller's Bindings, while registers are where the shader stage expects the
    // objects; the two numbers may differ.
    ID3D11ShaderResourceView* view = d.views.valid(b.views[pair.texture_slot].id)->texture;
    ID3D11SamplerState* sampler = d.samplers.valid(b.samplers[pair.sampler_slot].id)->state;
    const UINT t = static_cast<UINT>(pair.texture_register), s = static_cast<UINT>(pair.sampler_register);
    if (pair.stage == ShaderStage::Vertex) {
      d.context->VSSetShaderResources(t, 1, &view);
      d.context->VSSetSamplers(s, 1, &sampler);
    } else {
      d.context->PSSetShaderResources(t, 1, &view);
      d.context->PSSetSamplers(s, 1, &sampler);
    }
  }
  // draw tests this copy again before it issues anything.
  d.draw.bindings = b;
  d.draw.bindings_valid = true;
}

void apply_uniforms(int slot, Range data) {
  Device& d = device();
  if (!d.draw.pipeline_valid) return;
  const PipelineRecord* p = d.pipelines.valid(d.draw.pipeline_id);
  const ShaderRecord* shader = p ? d.shaders.valid(p->shader_id) : nullptr;
  if (!shader) return;
  if (slot < 0 || slot >= max_uniform_slots || !shader->blocks[static_cast<size_t>(slot)].used) {
    log("apply_uniforms: the shader has no uniform block at b%d", slot);
    return;
  }
  const ShaderBlock& block = shader->blocks[static_cast<size_t>(slot)];
  // The size must match exactly; a shorter block would leave the rest of the shader's data
  // undefined after the discard below.
  if (!data.ptr || data.size != block.size) {
    log("apply_uniforms: b%d takes %zu bytes, %zu given", slot, block.size, data.size);
    return;
  }
  ID3D11Buffer*& buffer = d.uniform_buffers[static_cast<size_t>(slot)];
  size_t& capacity = d.uniform_sizes[static_cast<size_t>(slot)];
  // Constant buffer sizes must be multiples of 16: a block of 20 bytes gives 35 / 16 = 2, so 32
  // bytes.
  const size_t needed = (block.size + 15) / 16 * 16;
  // The buffer belongs to the slot, not to the shader, and grows but does not shrink: a 64-byte
  // block reuses a buffer of 256 bytes.
  if (!buffer || capacity < needed) {
    release(buffer);
    D3D11_BUFFER_DESC bd{};
    bd.ByteWidth = static_cast<UINT>(needed);
    bd.Usage = D3D11_USAGE_DYNAMIC;
    bd.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    // A capacity of zero after a failure makes the next call try again.
    capacity = SUCCEEDED(d.device->CreateBuffer(&bd, nullptr, &buffer)) ? needed : 0;
    if (!buffer) {
      log("apply_uniforms: no constant buffer for b%d", slot);
      return;
    }
  }
  // Discarding gives fresh storage: draws already issued keep the old block.
  D3D11_MAPPED_SUBRESOURCE mapped{};
  if (FAILED(d.context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) return;
  std::memcpy(mapped.pData, data.ptr, data.size);
  d.context->Unmap(buffer, 0);
  // Bound again because the buffer may have been created or replaced since apply_pipeline bound
  // the slot.
  bind_uniform_buffer(block, buffer);
}

void draw(int base_element, int element_count, int instance_count) {
  Device& d = device();
  if (!d.pass.valid || !d.draw.pipeline_valid || !d.draw.bindings_valid) return;
  // Negative values would wrap when cast to UINT, -1 becoming 4294967295; zero counts have nothing
  // to draw.
  if (base_element < 0 || element_count <= 0 || instance_count <= 0) return;
  const PipelineRecord* p = d.pipelines.valid(d.draw.pipeline_id);
  const ShaderRecord* shader = p ? d.shaders.valid(p->shader_id) : nullptr;
  // Resources destroyed since they were bound make the draw a no-op.
  if (!shader || !bindings_usable(d, *p, *shader, d.draw.bindings)) return;
  // Placed after the checks, so skipped draws are not reported.
  if (d.stages.recording) stage_draw();
  // base_element is the first vertex without an index buffer and the first index with one; the
  // vertex offset added to indices stays zero.
  if (p->index_type == IndexType::None)
    d.context->DrawInstanced(static_cast<UINT>(element_count), static_cast<UINT>(instance_count),
                             static_cast<UINT>(base_element), 0);
  else
    d.context->DrawIndexedInstanced(static_cast<UINT>(element_count), static_cast<UINT>(instance_count),
                                    static_cast<UINT>(base_element), 0, 0);
}

}  // namespace gpu::d3d11
