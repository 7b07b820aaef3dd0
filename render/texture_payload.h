// Texture payloads: the six stored forms of a texture and their decoding into
// a complete mip chain (largest level first, levels tightly packed), either
// RGBA8 or BC3 blocks, ready for an immutable image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/read_buffer.h"

namespace tidemere {

enum class TextureFormat : uint32_t {
  Rgba8 = 0,               // RGBA8 mip chain as stored
  Bc3 = 1,                 // BC3 mip chain as stored
  SharedAlpha = 2,         // shared-alpha BC3, colour blocks whole
  WebP = 3,                // one WebP image of level 0, further levels made here
  SharedAlphaEndpoints = 4,  // shared-alpha BC3, endpoint planes and index plane
  SharedAlphaPlanes = 5,   // shared-alpha BC3, eight byte planes
};

inline constexpr uint32_t max_texture_format = 5;

// True for the formats that decode to BC3 blocks (1, 2, 4, 5).
inline bool decodes_to_bc3(uint32_t format) { return format == 1 || format == 2 || format == 4 || format == 5; }

// Size of one mip level and of a whole chain; levels halve (rounding down,
// never below 1) from width x height.
uint64_t rgba8_chain_size(uint32_t width, uint32_t height, uint32_t mip_count);
uint64_t bc3_chain_size(uint32_t width, uint32_t height, uint32_t mip_count);
uint32_t mip_extent(uint32_t size, uint32_t level);

// Fixed part of a shared-alpha payload for a chain of block_count blocks:
// default alpha block, colour region and presence bitmap.
inline uint64_t shared_alpha_fixed_size(uint64_t block_count) { return 8 + 8 * block_count + (block_count + 7) / 8; }

// Decodes payload_size bytes of the given format. Fails with "Invalid
// aquarium texture size", "Incomplete aquarium texture", "Incomplete BC3
// alpha blocks", "Unexpected BC3 alpha blocks" or the WebP messages.
std::vector<uint8_t> decode_texture(InputStream& in, uint32_t width, uint32_t height, uint32_t mip_count,
                                    uint32_t format, uint32_t payload_size);

// Format 3: one WebP image of level 0; the further levels are generated.
// Fails with "Invalid WebP payload dimensions", "Incomplete scene payload",
// "Incorrect WebP scene dimensions" or "Invalid WebP scene image".
std::vector<uint8_t> decode_webp_texture(InputStream& in, uint32_t width, uint32_t height, uint32_t mip_count,
                                         uint32_t payload_size);

// Fills levels 1 .. mip_count-1 of an RGBA8 chain whose level 0 is already in
// place, each level an alpha-weighted box average of the one before, so that
// transparent texels never darken the colour of the smaller levels. The
// chain must be rgba8_chain_size bytes.
void generate_rgba8_mips(uint8_t* chain, uint32_t width, uint32_t height, uint32_t mip_count);

}  // namespace tidemere
