// Passes in the OpenGL backend: attachments on one reused framebuffer
// object, load actions, resolves at the end, commit and the window blit.
#include <algorithm>

#include "gpu/gl/gl_backend.h"
#include "gpu/gl/gl_formats.h"

namespace gpu::gl {

namespace {

// Turns a pass description into framebuffer state and turns it back at the end. begin_pass finds
// the image behind each view, attaches them to the shared pass framebuffer and clears what the
// load actions ask for; end_pass copies multisampled colour into the resolve views and resets the
// state. The device's pass record links them: active says a pass is open, valid says its
// attachments can be drawn to, and viewport, scissor and resolves depend on valid. commit closes a
// pass left open before it flushes, while blit_to_window does nothing inside one.
void attach(GLenum attachment, const ImageRecord* image, int level) {
  // A null image detaches the point, since texture name 0 means none. Multisample textures have no
  // mip chain, so their level is forced to 0.
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, image ? image->target : GL_TEXTURE_2D,
                         image ? image->name : 0, image && image->sample_count == 1 ? level : 0);
}

// Attaches the pass's views to the pass framebuffer; false when a view is not
// usable or the framebuffer is incomplete.
bool attach_pass(const Attachments& a, PassState& pass) {
  Device& d = device();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.pass_framebuffer);
  bool ok = true;
  PassExtent extent;
  // Zero is GL_NONE, so a slot without an image gets no fragment output. With views in slots 0 and
  // 2 the list becomes attachment 0, none, attachment 2, none, and color_count ends as 3.
  GLenum draw_buffers[max_color_attachments] = {};
  pass.color_count = 0;
  for (int i = 0; i < max_color_attachments; ++i) {
    const GLenum attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    const ViewRecord* view = a.colors[i].id ? d.views.valid(a.colors[i].id) : nullptr;
    const ImageRecord* image = view ? image_of_view(a.colors[i].id, ViewKind::ColorAttachment) : nullptr;
    // An id of 0 is an unused slot and no error; a non-zero id that finds no usable image fails
    // the pass. ok stays false from then on, so later slots are detached too.
    if (a.colors[i].id && (!image || !extent.fits(*image, view->base_mip))) ok = false;
    // Empty slots are written as well, because the reused framebuffer would otherwise keep an
    // image from an earlier pass.
    attach(attachment, ok ? image : nullptr, view ? view->base_mip : 0);
    if (image && ok) {
      draw_buffers[i] = attachment;
      pass.color_count = i + 1;
    }
    pass.resolve_views[i] = a.resolves[i].id;
  }
  const ViewRecord* depth_view = a.depth_stencil.id ? d.views.valid(a.depth_stencil.id) : nullptr;
  const ImageRecord* depth =
      depth_view ? image_of_view(a.depth_stencil.id, ViewKind::DepthStencilAttachment) : nullptr;
  if (a.depth_stencil.id && (!depth || !extent.fits(*depth, depth_view->base_mip))) ok = false;
  const bool stencil = depth && gl_format(depth->format).stencil;
  // Empties the depth and stencil points together first. A depth-only image replaces just the
  // depth point, and the stencil of an earlier pass would stay attached beside it.
  attach(GL_DEPTH_STENCIL_ATTACHMENT, nullptr, 0);
  if (ok && depth)
    attach(stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, depth, depth_view->base_mip);
  glDrawBuffers(max_color_attachments, draw_buffers);
  if (ok && extent.width == 0) ok = false;
  if (ok && glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) ok = false;
  pass.width = extent.width;
  pass.height = extent.height;
  return ok;
}

void clear_attachments(const PassAction& action, const PassState& pass, bool has_depth, bool has_stencil) {
  // GL clears obey the scissor box and the write masks, so whatever earlier draws left there is
  // opened up first.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // A gap below color_count is harmless here: its draw buffer is GL_NONE, and clearing that has no
  // effect.
  for (int i = 0; i < pass.color_count; ++i) {
    const ColorAction& c = action.colors[i];
    if (c.load_action == LoadAction::Default || c.load_action == LoadAction::Clear) {
      const GLfloat value[4] = {c.clear_value.r, c.clear_value.g, c.clear_value.b, c.clear_value.a};
      glClearBufferfv(GL_COLOR, i, value);
    }
  }
  const DepthAction& depth = action.depth;
  if (has_depth && (depth.load_action == LoadAction::Default || depth.load_action == LoadAction::Clear)) {
    glDepthMask(GL_TRUE);
    if (has_stencil) {
      glStencilMask(0xFF);
      // Depth and stencil share one image here and are cleared in one call, with the stencil going
      // to 0.
      glClearBufferfi(GL_DEPTH_STENCIL, 0, depth.clear_value, 0);
    } else {
      glClearBufferfv(GL_DEPTH, 0, &depth.clear_value);
    }
  }
}

}  // namespace

void begin_pass(const Pass& pass) {
  Device& d = device();
  if (!d.valid) return;
  if (d.pass.active) {
    log("begin_pass inside a pass; the previous pass is ended first");
    end_pass();
  }
  const Attachments attachments = pass_attachments(pass);
  d.pass = PassState{};
  // Set before the attachments are checked, so a pass that turns out invalid is still open and
  // still has to be closed by end_pass.
  d.pass.active = true;
  d.draw = DrawState{};
  d.pass.valid = attach_pass(attachments, d.pass);
  if (!d.pass.valid) {
    log("pass '%s': attachments are missing, invalid or do not match; its draws are skipped",
        pass.label ? pass.label : "(unlabelled)");
    // Leaves active set and valid false: viewport and scissor calls are then ignored, and end_pass
    // skips the resolves but still unbinds the framebuffer.
    return;
  }
  const ImageRecord* depth =
      attachments.depth_stencil.id ? image_of_view(attachments.depth_stencil.id, ViewKind::DepthStencilAttachment)
                                   : nullptr;
  clear_attachments(pass.action, d.pass, depth != nullptr, depth && gl_format(depth->format).stencil);
  glViewport(0, 0, d.pass.width, d.pass.height);
}

void apply_viewport(int x, int y, int width, int height) {
  if (!device().pass.valid) return;
  // Row 0 is the top with the upper-left clip origin, so the rectangle
  // needs no flipping.
  glViewport(x, y, width, height);
}

void apply_scissor_rect(int x, int y, int width, int height) {
  if (!device().pass.valid) return;
  glEnable(GL_SCISSOR_TEST);
  // GL rejects a negative size with an error and would keep the old box. Clamped to 0, the box is
  // empty and nothing is drawn.
  glScissor(x, y, std::max(0, width), std::max(0, height));
}
void end_pass() {
  Device& d = device();
  if (!d.pass.active) return;
  if (d.pass.valid) {
    // Multisampled colour is resolved into the single-sampled resolve views.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.pass_framebuffer);
    for (int i = 0; i < d.pass.color_count; ++i) {
      if (!d.pass.resolve_views[i]) continue;
      const ViewRecord* view = d.views.valid(d.pass.resolve_views[i]);
      const ImageRecord* image = view ? image_of_view(d.pass.resolve_views[i], ViewKind::ResolveAttachment) : nullptr;
      if (!image) {
        log("end_pass: resolve view %d is not valid", i);
        continue;
      }
      // A multisample blit needs equal source and target sizes. In a 1280 x 720 pass, a resolve
      // view on level 1 of a 1280 x 720 image is 640 x 360 and is skipped; the other slots still
      // resolve.
      if (!level_is(*image, view->base_mip, d.pass.width, d.pass.height)) {
        log("end_pass: resolve view %d does not match the pass size", i);
        continue;
      }
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.resolve_framebuffer);
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image->name, view->base_mip);
      glDrawBuffer(GL_COLOR_ATTACHMENT0);
      // A blit reads from the one selected read buffer, so slot i is chosen here, while the target
      // sits at attachment 0 for every slot.
      glReadBuffer(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
      const int w = d.pass.width, h = d.pass.height;
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      // Deleting a texture does not detach it from a framebuffer that is not bound, so the image
      // is released here rather than kept alive by the resolve framebuffer.
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  d.pass = PassState{};
  d.draw = DrawState{};
}

void commit() {
  Device& d = device();
  if (!d.valid) return;
  // Must come before the flush, so that the resolves of an open pass belong to this frame.
  if (d.pass.active) end_pass();
  // A new frame starts with fresh uniform storage.
  renew_uniform_ring(d.uniforms);
  glFlush();
}

void blit_to_window(Image handle, int window_width, int window_height) {
  Device& d = device();
  const ImageRecord* image = d.images.valid(handle.id);
  if (!image || d.pass.active || window_width <= 0 || window_height <= 0) return;
  if (!gl_format(image->format).color || image->sample_count > 1 || gl_format(image->format).compressed) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A surfaceless context has no window framebuffer to copy into.
  if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.read_framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image->name, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // The scissor box also clips blits, so it has to be off for the whole window to be written.
  glDisable(GL_SCISSOR_TEST);
  // At equal size texels are copied one to one. A 960 x 540 image shown at 1920 x 1080 is filtered
  // linearly instead.
  const bool same_size = window_width == image->width && window_height == image->height;
  // The window's row 0 is its bottom row: flip while copying.
  glBlitFramebuffer(0, 0, image->width, image->height, 0, window_height, window_width, 0, GL_COLOR_BUFFER_BIT,
                    same_size ? GL_NEAREST : GL_LINEAR);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

}  // namespace gpu::gl
