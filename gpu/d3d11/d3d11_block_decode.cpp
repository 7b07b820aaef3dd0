// BC1 and BC3 blocks decoded to RGBA8 texels on the CPU, for images
// Direct3D 11 cannot hold as blocks: it takes block-compressed textures only
// when the top level is whole 4 x 4 blocks.
#include "gpu/d3d11/d3d11_block_decode.h"

#include <algorithm>

namespace gpu::d3d11 {

namespace {

// Expands BC1 or BC3 blocks into tightly packed RGBA8 rows. decode_blocks goes through the blocks
// row by row, has the palette helpers build each block's colours and, for BC3, its alphas, then
// picks an entry per texel from the packed indices. The helpers share no state. No input length is
// passed, so the caller must supply every block, including those that only partly cover the image.
struct Rgb {
  int r, g, b;
};

// Repeats each channel's top bits in its low bits so the full range is reached: a 5-bit 31 becomes
// 255 and 16 becomes 132, where a plain shift would stop at 248.
Rgb expand_565(unsigned value) {
  const int r = static_cast<int>((value >> 11) & 31), g = static_cast<int>((value >> 5) & 63),
            b = static_cast<int>(value & 31);
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// The four colours of a colour block (alpha 0 marks BC1's transparent entry).
void colour_palette(const uint8_t* block, bool three_colour_mode_allowed, uint8_t palette[4][4]) {
  const unsigned c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
  const Rgb a = expand_565(c0), b = expand_565(c1);
  // The order of the endpoints selects the mode in BC1, and equal endpoints select three colours.
  // BC3 colour blocks use four whatever the order.
  const bool four = !three_colour_mode_allowed || c0 > c1;
  Rgb c2, c3;
  if (four) {
    c2 = {(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3};
    c3 = {(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3};
  } else {
    c2 = {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2};
    c3 = {0, 0, 0};
  }
  const Rgb colours[4] = {a, b, c2, c3};
  for (int i = 0; i < 4; ++i) {
    palette[i][0] = static_cast<uint8_t>(colours[i].r);
    palette[i][1] = static_cast<uint8_t>(colours[i].g);
    palette[i][2] = static_cast<uint8_t>(colours[i].b);
    palette[i][3] = 255;
  }
  if (!four) palette[3][3] = 0;
}

void alpha_palette(const uint8_t* block, uint8_t alphas[8]) {
  const int a0 = block[0], a1 = block[1];
  alphas[0] = static_cast<uint8_t>(a0);
  alphas[1] = static_cast<uint8_t>(a1);
  // With 255 and 0 the six blends run from 218 down to 36. Otherwise there are four blends, and
  // the last two entries are fixed at 0 and 255.
  if (a0 > a1) {
    for (int i = 1; i < 7; ++i) alphas[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
  } else {
    for (int i = 1; i < 5; ++i) alphas[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
    alphas[6] = 0;
    alphas[7] = 255;
  }
}

}  // namespace

std::vector<uint8_t> decode_blocks(PixelFormat format, const uint8_t* blocks, int width, int height) {
  std::vector<uint8_t> texels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  const bool bc3 = format == PixelFormat::BC3;
  const int block_bytes = bc3 ? 16 : 8;
  // Rounds up, so a width of 5 takes two blocks per row.
  const int blocks_x = (width + 3) / 4, blocks_y = (height + 3) / 4;
  for (int by = 0; by < blocks_y; ++by) {
    for (int bx = 0; bx < blocks_x; ++bx) {
      const uint8_t* block = blocks + (static_cast<size_t>(by) * blocks_x + bx) * block_bytes;
      const uint8_t* colour = bc3 ? block + 8 : block;
      uint8_t palette[4][4];
      colour_palette(colour, !bc3, palette);
      uint8_t alphas[8] = {};
      uint64_t alpha_bits = 0;
      if (bc3) {
        alpha_palette(block, alphas);
        // Gathers 48 bits, lowest byte first, for sixteen 3-bit indices; the cast comes before the
        // shift because shifts here reach 40.
        for (int i = 0; i < 6; ++i) alpha_bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
      }
      const uint32_t indices = colour[4] | (colour[5] << 8) | (colour[6] << 16) | (static_cast<uint32_t>(colour[7]) << 24);
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          const int px = bx * 4 + x, py = by * 4 + y;
          // Texels of an edge block outside the image have no place in the output.
          if (px >= width || py >= height) continue;
          const int i = y * 4 + x;
          uint8_t* out = &texels[(static_cast<size_t>(py) * width + px) * 4];
          const uint8_t* entry = palette[(indices >> (2 * i)) & 3];
          std::copy(entry, entry + 4, out);
          // Replaces the 255 copied from the colour palette.
          if (bc3) out[3] = alphas[(alpha_bits >> (3 * i)) & 7];
        }
      }
    }
  }
  return texels;
}

}  // namespace gpu::d3d11
