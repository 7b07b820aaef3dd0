/*
 * Turns stored texture payloads into complete mip chains. decode_texture sends WebP down its own
 * path and checks the other forms' sizes against the dimensions, then against the stream, before
 * it allocates; plain RGBA8 and BC3 return as read, while shared-alpha payloads go through
 * expand_shared_alpha. The WebP path decodes level 0 into the chain and has generate_rgba8_mips
 * build each further level from the one before. Size sums and mip stepping must agree on level
 * extents: halved, rounded down, at least 1.
 */
#include "render/texture_payload.h"

#include <webp/decode.h>

#include <cstring>

#include "platform/error.h"

namespace tidemere {
namespace {

constexpr uint32_t max_webp_extent = 8192;
// Enough for the largest extent: 8192 halved 13 times is 1, so levels 0 to 13 make 14.
constexpr uint32_t max_webp_mips = 14;
constexpr uint64_t webp_slack = 65536;

uint64_t blocks_in_chain(uint32_t width, uint32_t height, uint32_t mip_count) {
  uint64_t blocks = 0;
  for (uint32_t level = 0; level < mip_count; ++level) {
    uint64_t w = mip_extent(width, level), h = mip_extent(height, level);
    blocks += ((w + 3) / 4) * ((h + 3) / 4);
  }
  return blocks;
}

// Rebuilds the N BC3 blocks of a shared-alpha payload (already fully read).
std::vector<uint8_t> expand_shared_alpha(const std::vector<uint8_t>& payload, uint32_t format, uint64_t n) {
  const uint64_t fixed = shared_alpha_fixed_size(n);
  const uint8_t* default_alpha = payload.data();
  const uint8_t* colours = payload.data() + 8;
  const uint8_t* presence = payload.data() + 8 + 8 * n;
  std::vector<uint8_t> out(n * 16);
  uint64_t cursor = fixed;
  for (uint64_t i = 0; i < n; ++i) {
    uint8_t* block = out.data() + 16 * i;
    // One bit per block, lowest bit first: block 10 is bit 2 of byte 1. A set bit takes the next 8
    // bytes after the fixed part, so explicit alpha blocks must be stored in block order.
    if (presence[i / 8] >> (i % 8) & 1) {
      if (cursor + 8 > payload.size()) fail("Incomplete BC3 alpha blocks");
      std::memcpy(block, payload.data() + cursor, 8);
      cursor += 8;
    } else {
      std::memcpy(block, default_alpha, 8);
    }
    uint8_t* colour = block + 8;
    switch (format) {
      case 2:
        std::memcpy(colour, colours + 8 * i, 8);
        break;
      case 4:
        // First endpoints of all n blocks, then all second endpoints, then all index words; for n
        // = 10 they start at colour offsets 0, 20 and 40.
        std::memcpy(colour, colours + 2 * i, 2);
        std::memcpy(colour + 2, colours + 2 * n + 2 * i, 2);
        std::memcpy(colour + 4, colours + 4 * n + 4 * i, 4);
        break;
      default:  // 5
        // Byte k of every block lies together in plane k, so with n = 10 byte 3 of block 4 is at
        // 34.
        for (uint64_t k = 0; k < 8; ++k) colour[k] = colours[k * n + i];
        break;
    }
  }
  // The caller checked only that the tail is a multiple of 8; here its length must match the
  // number of set presence bits.
  if (cursor != payload.size()) fail("Unexpected BC3 alpha blocks");
  return out;
}

}  // namespace

uint32_t mip_extent(uint32_t size, uint32_t level) {
  uint32_t extent = level < 32 ? size >> level : 0;
  return extent ? extent : 1;
}

uint64_t rgba8_chain_size(uint32_t width, uint32_t height, uint32_t mip_count) {
  uint64_t total = 0;
  for (uint32_t level = 0; level < mip_count; ++level)
    total += uint64_t(mip_extent(width, level)) * mip_extent(height, level) * 4;
  return total;
}

uint64_t bc3_chain_size(uint32_t width, uint32_t height, uint32_t mip_count) {
  return blocks_in_chain(width, height, mip_count) * 16;
}

std::vector<uint8_t> decode_texture(InputStream& in, uint32_t width, uint32_t height, uint32_t mip_count,
                                    uint32_t format, uint32_t payload_size) {
  if (format == 3) return decode_webp_texture(in, width, height, mip_count, payload_size);
  if (format > max_texture_format) fail("Invalid aquarium texture size");

  const uint64_t size = payload_size;
  if (format == 0) {
    if (size != rgba8_chain_size(width, height, mip_count)) fail("Invalid aquarium texture size");
  } else {
    const uint64_t b = bc3_chain_size(width, height, mip_count);
    if (format == 1) {
      if (size != b) fail("Invalid aquarium texture size");
    } else {
      const uint64_t e = shared_alpha_fixed_size(b / 16);
      // With 8 blocks the fixed part is 8 + 64 + 1 = 73 and plain BC3 takes 128, so valid sizes
      // run 73, 81 and on up to 121, which holds six explicit alpha blocks.
      if (size < e || size >= b || (size - e) % 8 != 0) fail("Invalid aquarium texture size");
    }
  }

  // The size is proven consistent with the descriptor; now it must also fit
  // in what the file still holds before anything is allocated for it.
  if (size > in.remaining()) fail("Incomplete aquarium texture");
  std::vector<uint8_t> payload(payload_size);
  if (!in.read_all(payload.data(), payload.size())) fail("Incomplete aquarium texture");
  if (format == 0 || format == 1) return payload;
  return expand_shared_alpha(payload, format, bc3_chain_size(width, height, mip_count) / 16);
}

std::vector<uint8_t> decode_webp_texture(InputStream& in, uint32_t width, uint32_t height, uint32_t mip_count,
                                         uint32_t payload_size) {
  if (width < 1 || width > max_webp_extent || height < 1 || height > max_webp_extent || mip_count < 1 ||
      mip_count > max_webp_mips || payload_size < 1 || payload_size > uint64_t(width) * height * 4 + webp_slack)
    fail("Invalid WebP payload dimensions");

  if (payload_size > in.remaining()) fail("Incomplete scene payload");
  std::vector<uint8_t> payload(payload_size);
  read_exact(in, payload.data(), payload.size());

  int info_width = 0, info_height = 0;
  // Must pass before decoding: the chain is sized from the descriptor, so an image of other
  // dimensions would not fill level 0 exactly.
  if (!WebPGetInfo(payload.data(), payload.size(), &info_width, &info_height) || uint32_t(info_width) != width ||
      uint32_t(info_height) != height)
    fail("Incorrect WebP scene dimensions");

  std::vector<uint8_t> chain(rgba8_chain_size(width, height, mip_count));
  const size_t level0 = size_t(width) * height * 4;
  if (!WebPDecodeRGBAInto(payload.data(), payload.size(), chain.data(), level0, int(width * 4)))
    fail("Invalid WebP scene image");
  payload = {};
  generate_rgba8_mips(chain.data(), width, height, mip_count);
  return chain;
}

void generate_rgba8_mips(uint8_t* chain, uint32_t width, uint32_t height, uint32_t mip_count) {
  uint8_t* source = chain;
  uint32_t sw = width, sh = height;
  for (uint32_t level = 1; level < mip_count; ++level) {
    const uint32_t dw = sw / 2 ? sw / 2 : 1, dh = sh / 2 ? sh / 2 : 1;
    uint8_t* dest = source + size_t(sw) * sh * 4;
    for (uint32_t j = 0; j < dh; ++j) {
      // Neighbouring boxes share their bounds, so every source texel counts once even at odd
      // sizes: 5 columns to 2 give 0 to 2 and 3 to 4.
      const uint64_t y0 = (dh / 2 + uint64_t(j) * sh) / dh, y1 = (dh / 2 + uint64_t(j + 1) * sh) / dh;
      for (uint32_t i = 0; i < dw; ++i) {
        const uint64_t x0 = (dw / 2 + uint64_t(i) * sw) / dw, x1 = (dw / 2 + uint64_t(i + 1) * sw) / dw;
        uint64_t sum_a = 0, sum_r = 0, sum_g = 0, sum_b = 0, pixels = 0;
        for (uint64_t y = y0; y < y1; ++y) {
          const uint8_t* row = source + (y * sw) * 4;
          for (uint64_t x = x0; x < x1; ++x) {
            const uint8_t* p = row + x * 4;
            sum_a += p[3];
            sum_r += uint64_t(p[0]) * p[3];
            sum_g += uint64_t(p[1]) * p[3];
            sum_b += uint64_t(p[2]) * p[3];
            ++pixels;
          }
        }
        uint8_t* d = dest + (size_t(j) * dw + i) * 4;
        if (sum_a > 0) {
          // Colour is divided by summed alpha, with half the divisor added to round to nearest:
          // one opaque red texel among three clear ones gives red 255 and alpha 64.
          d[0] = uint8_t((sum_r + sum_a / 2) / sum_a);
          d[1] = uint8_t((sum_g + sum_a / 2) / sum_a);
          d[2] = uint8_t((sum_b + sum_a / 2) / sum_a);
        } else {
          d[0] = d[1] = d[2] = 0;
        }
        d[3] = pixels ? uint8_t((sum_a + pixels / 2) / pixels) : 0;
      }
    }
    source = dest;
    sw = dw;
    sh = dh;
  }
}

}  // namespace tidemere
