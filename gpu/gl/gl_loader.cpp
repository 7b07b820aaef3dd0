// The OpenGL loader table of the Windows build.
#include "gpu/gl/gl_api.h"

#include "platform/gl_context.h"

namespace gpu::gl_loader {

#undef TIDEMERE_GL
// Expands one function list twice, into null pointers and then into the lookups that fill them.
#define TIDEMERE_GL(name, type) type name##_entry = nullptr;
#include "gpu/gl/gl_functions.h"
#undef TIDEMERE_GL

bool load_gl_entry_points() {
  bool complete = true;
// The lookup is a statement of its own, so one missing entry does not stop later ones loading.
#define TIDEMERE_GL(name, type)                                                     \
  name##_entry = reinterpret_cast<type>(tidemere::gl_proc_address(#name));          \
  complete = complete && name##_entry != nullptr;
#include "gpu/gl/gl_functions.h"
#undef TIDEMERE_GL
  return complete;
}

}  // namespace gpu::gl_loader
