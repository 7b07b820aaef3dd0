// Encoding of textures into the stored payload forms the packs read back.
// A source is one RGBA8 image (level 0); the writer makes the mip chain,
// compresses it when the form asks for BC3 and arranges the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/texture_payload.h"

namespace tidemere {

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width x height x 4, top row first
};

// How a texture is stored. The shared-alpha forms take the most frequent
// alpha block as their default. SmallestBc3 writes plain BC3 when no
// shared-alpha form is smaller than it, otherwise the shared-alpha
// arrangement (2, 4 or 5) that deflates smallest. A shared-alpha choice
// for a chain that shares no alpha block is written as plain BC3.
enum class TextureChoice : uint32_t {
  Rgba8 = 0,
  Bc3 = 1,
  SharedAlpha = 2,
  WebP = 3,
  SharedAlphaEndpoints = 4,
  SharedAlphaPlanes = 5,
  SmallestBc3 = 100,
};

struct TextureInput {
  RgbaImage image;
  uint32_t mip_count = 1;
  TextureChoice format = TextureChoice::Rgba8;
  bool webp_lossless = false;  // WebP: exact level 0 (transparent texels keep their colour)
  float webp_quality = 90;     // WebP lossy quality 0..100
};

// A payload ready to be written after its descriptor.
struct EncodedTexture {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mip_count = 0;
  uint32_t format = 0;  // TextureFormat code
  std::vector<uint8_t> payload;
};

// The full RGBA8 mip chain of an image, made exactly as the WebP decoder
// makes it (alpha-weighted box filter).
std::vector<uint8_t> rgba8_mip_chain(const RgbaImage& image, uint32_t mip_count);

// BC3 blocks of every level of an RGBA8 chain (libsquish, best quality).
std::vector<uint8_t> compress_bc3_chain(const std::vector<uint8_t>& rgba_chain, uint32_t width, uint32_t height,
                                        uint32_t mip_count);
// BC1 blocks of one RGBA8 level (libsquish).
std::vector<uint8_t> compress_bc1(const uint8_t* rgba, uint32_t width, uint32_t height);
std::vector<uint8_t> compress_bc3(const uint8_t* rgba, uint32_t width, uint32_t height);

// Rearranges a BC3 chain of blocks into a shared-alpha payload of format 2,
// 4 or 5 with the given default alpha block.
std::vector<uint8_t> shared_alpha_payload(const std::vector<uint8_t>& bc3_chain, uint32_t format,
                                          const uint8_t default_alpha[8]);
// The alpha block shared by most blocks of a BC3 chain (the earliest of
// equally frequent ones).
std::array<uint8_t, 8> most_common_alpha_block(const std::vector<uint8_t>& bc3_chain);

// Size of the bytes after deflate (zlib level 6), the measure of how well a
// payload arrangement packs.
size_t deflated_size(const std::vector<uint8_t>& bytes);

std::vector<uint8_t> encode_webp(const RgbaImage& image, bool lossless, float quality);

EncodedTexture encode_texture(const TextureInput& input);

// Appends the 20-byte descriptor and the payload.
void append_texture(std::vector<uint8_t>& out, const EncodedTexture& texture);

}  // namespace tidemere
