// What the Windows display needs of the Direct3D 11 backend beyond gpu.h:
// the swap chain's back buffer as an image of the layer, and the programs of
// the shader step compiled ahead of their first use.
#pragma once

#include <string>

#include "gpu/gpu.h"

namespace gpu::d3d11 {

// An image of the layer for a texture the caller made (an ID3D11Texture2D*,
// the swap chain's back buffer): the image holds its own reference, so
// destroy_image releases only that. Failed unless the texture is a plain
// BGRA8 or RGBA8 2-D texture.
Image wrap_texture(void* texture, const char* label);

// The shader step hands every program stage over at start-up: the GLSL it
// embeds and the HLSL it cross-compiled from the same SPIR-V. make_shader
// compiles the HLSL in place of that GLSL text. A later registration of the
// same GLSL replaces the earlier one (tests substitute programs that their
// device's compiler can take).
void register_stage(const char* glsl, const char* hlsl, bool vertex, const char* program);

// Compiles every registered stage (keeping the bytecode for make_shader),
// so a compiler that cannot take the programs is known before any device is
// made; the layer need not be set up. Returns false with the first stage
// that fails and the compiler's messages ("<program> vertex stage: ...").
bool compile_registered_stages(std::string* failure);

}  // namespace gpu::d3d11
