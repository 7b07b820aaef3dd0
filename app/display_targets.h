// Pieces both halves of the display (OpenGL and Direct3D 11) build their
// frame targets with.
#pragma once

#include "gpu/gpu.h"

namespace tidemere {

// Raise message as the Error when the image or view is not valid.
void check_target(gpu::Image image, const char* message);
void check_target(gpu::View view, const char* message);

// A render-target image of the given size, format and sample count.
gpu::Image make_target(int width, int height, gpu::PixelFormat format, int samples, const char* label);

// A colour, resolve or depth view of a whole target image.
gpu::View make_attachment(gpu::ViewKind kind, gpu::Image image, const char* label);

}  // namespace tidemere
