// A minimal PNG writer (8-bit RGBA, no filtering) for looking at painted
// textures and rendered frames while tuning the content.
#pragma once

#include <filesystem>

#include "tools/formats/texture_writer.h"

namespace tidemere::habitat_gen {

// False when the file cannot be written.
bool write_png(const std::filesystem::path& path, const RgbaImage& image);

}  // namespace tidemere::habitat_gen
