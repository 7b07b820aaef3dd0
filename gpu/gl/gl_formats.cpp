/*
 * Translates a pixel format into the storage format, client layout and type that image uploads and
 * read-back hand to OpenGL, with flags the image code uses to allow or refuse a use. Unknown
 * formats give a zeroed record, which make_image rejects by its internal format. Compressed
 * entries carry no client layout.
 */
#include "gpu/gl/gl_formats.h"

namespace gpu::gl {

GlFormat gl_format(PixelFormat format) {
  switch (resolve_image_format(format)) {
    case PixelFormat::R8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, false, true};
    case PixelFormat::RGBA8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false, false, true};
    // GL has no BGRA storage; the texels are swizzled on upload and read-back.
    case PixelFormat::BGRA8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, false, true};
    case PixelFormat::RGBA16F: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, false, false, true};
    case PixelFormat::BC1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, false, false, true};
    case PixelFormat::BC3: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, false, false, true};
    case PixelFormat::Depth:
      return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false, true, false, false};
    case PixelFormat::DepthStencil:
      return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, true, true, false};
    default: return {};
  }
}

}  // namespace gpu::gl
