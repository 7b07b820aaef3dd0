// The public operations of the graphics layer, forwarded to the backend that
// setup chose: Direct3D 11 when the description carries a device, else
// OpenGL on the context current on the calling thread.
#include "gpu/backend.h"

namespace gpu {
namespace {

Backend active_backend = Backend::OpenGL;

}  // namespace

void setup(const Desc& desc) {
  shutdown();
#ifdef _WIN32
  if (desc.d3d11_device) {
    active_backend = Backend::D3D11;
    d3d11::setup(desc);
    return;
  }
#endif
  active_backend = Backend::OpenGL;
  gl::setup(desc);
}

void shutdown() {
#ifdef _WIN32
  if (active_backend == Backend::D3D11) {
    d3d11::shutdown();
    active_backend = Backend::OpenGL;
    return;
  }
#endif
  gl::shutdown();
}

#ifdef _WIN32
#define TIDEMERE_GPU_FORWARD(result, name, parameters, arguments) \
  result name parameters {                                        \
    if (active_backend == Backend::D3D11) return d3d11::name arguments; \
    return gl::name arguments;                                    \
  }
#else
#define TIDEMERE_GPU_FORWARD(result, name, parameters, arguments) \
  result name parameters { return gl::name arguments; }
#endif

TIDEMERE_GPU_BACKEND_FUNCTIONS(TIDEMERE_GPU_FORWARD)

}  // namespace gpu
