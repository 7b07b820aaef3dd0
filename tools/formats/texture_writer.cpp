/*
 * Turns an RGBA8 image into a stored payload and appends it behind its descriptor. encode_texture
 * drives the work: RGBA8 and WebP return early, while the BC3 forms share one path of mip chain,
 * block compression and search for the commonest alpha block, after which the blocks are kept as
 * they are or rearranged. The helpers keep no state between calls and pass whole chains by value
 * or reference, level 0 first with no padding between levels.
 */
#include "tools/formats/texture_writer.h"

#include <squish.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <stdexcept>

#include "tools/formats/byte_writer.h"

namespace tidemere {

std::vector<uint8_t> rgba8_mip_chain(const RgbaImage& image, uint32_t mip_count) {
  std::vector<uint8_t> chain(rgba8_chain_size(image.width, image.height, mip_count));
  // Level 0 must be in place before the call below, which derives the smaller levels inside the
  // same buffer. The copy trusts the image's size fields; encode_texture checks them against
  // pixels beforehand.
  std::memcpy(chain.data(), image.pixels.data(), size_t(image.width) * image.height * 4);
  generate_rgba8_mips(chain.data(), image.width, image.height, mip_count);
  return chain;
}

namespace {

// libsquish's whole-image call runs its blocks on a thread team whose start
// costs milliseconds, which dominates small images; those are compressed
// block by block here (the blocks come out the same either way).
constexpr uint64_t threaded_texels = 256 * 256;

std::vector<uint8_t> compress(const uint8_t* rgba, uint32_t width, uint32_t height, int flags) {
  flags |= squish::kColourIterativeClusterFit;
  std::vector<uint8_t> blocks(size_t(squish::GetStorageRequirements(int(width), int(height), flags)));
  // The product is taken in 64 bits so large sides cannot overflow. 256 x 256 already takes the
  // whole-image call, 256 x 255 does not.
  if (uint64_t(width) * height >= threaded_texels) {
    squish::CompressImage(rgba, int(width), int(height), blocks.data(), flags);
    return blocks;
  }
  const size_t block_size = (flags & squish::kDxt1) ? 8 : 16;
  uint8_t* out = blocks.data();
  for (uint32_t by = 0; by < height; by += 4) {
    for (uint32_t bx = 0; bx < width; bx += 4) {
      uint8_t texels[16 * 4] = {};
      // Bit y * 4 + x marks a texel inside the image, and the fit ignores unmarked ones, so the
      // zero filler does not pull edge colours toward black. In a 5 x 3 image the second block has
      // only its left column for three rows, giving bits 0, 4 and 8.
      int mask = 0;
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
          if (bx + x < width && by + y < height) {
            std::memcpy(texels + (y * 4 + x) * 4, rgba + ((by + y) * size_t(width) + bx + x) * 4, 4);
            mask |= 1 << (y * 4 + x);
          }
      squish::CompressMasked(texels, mask, out, flags);
      out += block_size;
    }
  }
  return blocks;
}

}  // namespace

size_t deflated_size(const std::vector<uint8_t>& bytes) {
  // size goes in as the buffer's capacity, the worst case for this input, and comes back as the
  // packed length. A failure reports the input size, meaning no gain.
  uLongf size = compressBound(uLong(bytes.size()));
  std::vector<Bytef> packed(size);
  if (compress2(packed.data(), &size, bytes.data(), uLong(bytes.size()), 6) != Z_OK) return bytes.size();
  return size;
}

std::vector<uint8_t> compress_bc1(const uint8_t* rgba, uint32_t width, uint32_t height) {
  return compress(rgba, width, height, squish::kDxt1);
}

std::vector<uint8_t> compress_bc3(const uint8_t* rgba, uint32_t width, uint32_t height) {
  return compress(rgba, width, height, squish::kDxt5);
}

std::vector<uint8_t> compress_bc3_chain(const std::vector<uint8_t>& rgba_chain, uint32_t width, uint32_t height,
                                        uint32_t mip_count) {
  std::vector<uint8_t> out;
  size_t offset = 0;
  for (uint32_t level = 0; level < mip_count; ++level) {
    const uint32_t w = mip_extent(width, level), h = mip_extent(height, level);
    std::vector<uint8_t> blocks = compress_bc3(rgba_chain.data() + offset, w, h);
    out.insert(out.end(), blocks.begin(), blocks.end());
    // The source advances by texels, the output by whole blocks: for 8 x 8 with two levels the
    // second level starts at byte 256, and the result is 64 + 16 = 80 bytes.
    offset += size_t(w) * h * 4;
  }
  return out;
}

std::array<uint8_t, 8> most_common_alpha_block(const std::vector<uint8_t>& bc3_chain) {
  std::map<std::array<uint8_t, 8>, std::pair<size_t, size_t>> counts;  // block -> (count, first index)
  const size_t n = bc3_chain.size() / 16;
  for (size_t i = 0; i < n; ++i) {
    std::array<uint8_t, 8> alpha;
    std::memcpy(alpha.data(), bc3_chain.data() + 16 * i, 8);
    // An existing entry is left alone, so its first index survives. The map iterates in byte
    // order, not chain order, which is why the tie test below compares that index. An empty chain
    // yields eight zero bytes.
    auto [it, inserted] = counts.try_emplace(alpha, 0, i);
    ++it->second.first;
  }
  std::array<uint8_t, 8> best{};
  size_t best_count = 0, best_first = 0;
  for (const auto& [alpha, entry] : counts) {
    if (entry.first > best_count || (entry.first == best_count && entry.second < best_first)) {
      best = alpha;
      best_count = entry.first;
      best_first = entry.second;
    }
  }
  return best;
}

// Lays out the default alpha block, 8 * n colour bytes, one presence bit per block (lowest bit
// first), then the alpha blocks that differ, in chain order. With n = 10 the bits start at offset
// 88, and block 9 owns bit 1 of their second byte.
std::vector<uint8_t> shared_alpha_payload(const std::vector<uint8_t>& bc3_chain, uint32_t format,
                                          const uint8_t default_alpha[8]) {
  const size_t n = bc3_chain.size() / 16;
  std::vector<uint8_t> out(shared_alpha_fixed_size(n), 0);
  std::memcpy(out.data(), default_alpha, 8);
  uint8_t* colours = out.data() + 8;
  uint8_t* presence = out.data() + 8 + 8 * n;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* block = bc3_chain.data() + 16 * i;
    const uint8_t* colour = block + 8;
    if (std::memcmp(block, default_alpha, 8) != 0) {
      presence[i / 8] |= uint8_t(1u << (i % 8));
      out.insert(out.end(), block, block + 8);
      presence = out.data() + 8 + 8 * n;  // the insert may have moved the bytes
      colours = out.data() + 8;
    }
    switch (format) {
      case 2:
        std::memcpy(colours + 8 * i, colour, 8);
        break;
      case 4:
        // Splits colours into first endpoints, second endpoints and indices. For n = 10, block 3
        // writes at 6, 26 and 52.
        std::memcpy(colours + 2 * i, colour, 2);
        std::memcpy(colours + 2 * n + 2 * i, colour + 2, 2);
        std::memcpy(colours + 4 * n + 4 * i, colour + 4, 4);
        break;
      case 5:
        // One plane per byte position: for n = 10, byte 7 of block 3 lands at 73.
        for (size_t k = 0; k < 8; ++k) colours[k * n + i] = colour[k];
        break;
      default:
        throw std::invalid_argument("shared-alpha format must be 2, 4 or 5");
    }
  }
  return out;
}

std::vector<uint8_t> encode_webp(const RgbaImage& image, bool lossless, float quality) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) throw std::runtime_error("libwebp version mismatch");
  config.lossless = lossless ? 1 : 0;
  config.exact = lossless ? 1 : 0;
  // In lossless mode quality sets the compression effort, not the fidelity.
  config.quality = lossless ? 100.0f : quality;
  config.method = 4;
  // Must be set before the import, which otherwise converts the pixels to YUV and loses colour
  // precision.
  picture.use_argb = 1;
  picture.width = int(image.width);
  picture.height = int(image.height);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  bool ok = WebPPictureImportRGBA(&picture, image.pixels.data(), int(image.width * 4)) && WebPEncode(&config, &picture);
  std::vector<uint8_t> out;
  // Copied out before the writer's memory is released; the throw waits until both cleanups have
  // run.
  if (ok) out.assign(writer.mem, writer.mem + writer.size);
  WebPPictureFree(&picture);
  WebPMemoryWriterClear(&writer);
  if (!ok) throw std::runtime_error("WebP encoding failed");
  return out;
}

EncodedTexture encode_texture(const TextureInput& input) {
  const RgbaImage& image = input.image;
  if (image.pixels.size() != size_t(image.width) * image.height * 4)
    throw std::invalid_argument("texture pixels do not match its size");
  EncodedTexture out{image.width, image.height, input.mip_count, 0, {}};
  switch (input.format) {
    case TextureChoice::Rgba8:
      out.payload = rgba8_mip_chain(image, input.mip_count);
      return out;
    case TextureChoice::WebP:
      out.format = 3;
      out.payload = encode_webp(image, input.webp_lossless, input.webp_quality);
      return out;
    default:
      break;
  }
  std::vector<uint8_t> blocks = compress_bc3_chain(rgba8_mip_chain(image, input.mip_count), image.width, image.height,
                                                   input.mip_count);
  const std::array<uint8_t, 8> common = most_common_alpha_block(blocks);
  switch (input.format) {
    case TextureChoice::Bc3:
      out.format = 1;
      out.payload = std::move(blocks);
      break;
    case TextureChoice::SmallestBc3: {
      // The three shared-alpha forms hold the same bytes in other orders;
      // the one that deflates best keeps the shipped archive smallest.
      size_t best_packed = SIZE_MAX;
      for (uint32_t format : {2u, 4u, 5u}) {
        std::vector<uint8_t> shared = shared_alpha_payload(blocks, format, common.data());
        // Size depends on the number of differing alpha blocks, not on the order of the bytes. A
        // single-block chain needs 8 + 8 bytes before its presence bits, no less than its 16 as
        // BC3, so it stays plain.
        if (shared.size() >= blocks.size()) break;  // all three forms have the same size
        const size_t packed = deflated_size(shared);
        // The strict comparison lets the earlier format win a tie.
        if (packed < best_packed) {
          best_packed = packed;
          out.format = format;
          out.payload = std::move(shared);
        }
      }
      if (best_packed == SIZE_MAX) {
        out.format = 1;
        out.payload = std::move(blocks);
      }
      break;
    }
    default:
      // The enum values 2, 4 and 5 double as the stored format codes; another value makes
      // shared_alpha_payload throw.
      out.format = uint32_t(input.format);
      out.payload = shared_alpha_payload(blocks, out.format, common.data());
      // A chain whose blocks share nothing has no valid shared-alpha form.
      if (out.payload.size() >= blocks.size()) {
        out.format = 1;
        out.payload = std::move(blocks);
      }
      break;
  }
  return out;
}

void append_texture(std::vector<uint8_t>& out, const EncodedTexture& texture) {
  append_u32(out, texture.width);
  append_u32(out, texture.height);
  append_u32(out, texture.mip_count);
  append_u32(out, texture.format);
  // The length field has 32 bits, so a payload must stay below 4 GiB.
  append_u32(out, uint32_t(texture.payload.size()));
  append_bytes(out, texture.payload.data(), texture.payload.size());
}

}  // namespace tidemere
