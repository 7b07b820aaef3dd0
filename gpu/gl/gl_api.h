// The OpenGL entry points the backend calls. They come from libOpenGL (the
// vendor-neutral dispatch library), which forwards to whichever driver owns
// the current EGL context, so no loader table is needed.
#pragma once

#ifdef _WIN32
// On Windows opengl32.dll exports only OpenGL 1.1: every entry point is a
// pointer in a table that load_gl_entry_points fills for the current context.
// APIENTRY given here keeps glcorearb.h from pulling in <windows.h> and its
// macros (near, far, min, max...) wherever the backend's header is seen.
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#include <GL/glcorearb.h>
namespace gpu::gl_loader {
#define TIDEMERE_GL(name, type) extern type name##_entry;
#include "gpu/gl/gl_functions.h"
#undef TIDEMERE_GL
// Resolves the table; false when an entry point is missing.
bool load_gl_entry_points();
}  // namespace gpu::gl_loader
#define TIDEMERE_GL(name, type)
#include "gpu/gl/gl_entry_names.h"
#undef TIDEMERE_GL
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#endif

// S3TC block formats (GL_EXT_texture_compression_s3tc); not in the core header.
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif
