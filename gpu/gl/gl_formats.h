// How each pixel format of the graphics layer is stored and moved in OpenGL.
#pragma once

#include "gpu/gl/gl_api.h"
#include "gpu/gpu.h"
#include "gpu/record_checks.h"

namespace gpu::gl {

struct GlFormat {
  GLenum internal_format = 0;  // 0: not a storable format
  GLenum format = 0;           // client-side layout for uploads and read-back
  GLenum type = 0;
  bool compressed = false;
  bool depth = false;
  bool stencil = false;
  bool color = false;
};

GlFormat gl_format(PixelFormat format);

}  // namespace gpu::gl
