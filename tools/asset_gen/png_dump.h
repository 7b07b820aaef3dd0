// A minimal PNG writer (8-bit RGBA, zlib) for looking at generated
// textures while working on them; the pack itself never contains PNG.
#pragma once

#include <string>

#include "tools/asset_gen/image.h"

namespace tidemere::asset_gen {

// Writes image to path; false when the file cannot be written.
bool write_png(const std::string& path, const Image& image);

}  // namespace tidemere::asset_gen
