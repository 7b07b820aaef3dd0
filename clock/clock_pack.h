// The clock pack (clocks.tdc): seven painted clock faces (face 0 for the reef
// scenes, faces 1..6 for habitat indices 0..5) with their dial and carving
// values, the bubble relief and the clock etch image.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "gpu/gpu.h"
#include "render/read_buffer.h"

namespace tidemere {

inline constexpr uint32_t clock_face_width = 384;
inline constexpr uint32_t min_clock_face_height = 4;
inline constexpr uint32_t max_clock_face_height = 1024;
inline constexpr size_t clock_face_count = 7;
inline constexpr uint32_t bubble_relief_width = 192;
inline constexpr uint32_t bubble_relief_height = 32;
inline constexpr uint32_t clock_etch_width = 1536;
inline constexpr uint32_t clock_etch_height = 560;

struct ClockFaceData {
  uint32_t width = 0;
  uint32_t height = 0;
  std::array<float, 4> dial{};     // the shader's dial values
  std::array<float, 4> carving{};  // the shader's carving values
  std::vector<uint8_t> bc3;        // height x 384 bytes of BC3 blocks, one level
};

struct PlainImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // 8-bit, row by row
};

// Reads and checks the magic ("Incomplete furnishing resource", "Unknown
// clock pack").
void read_clock_pack_magic(InputStream& in);
// One face record ("Incomplete furnishing resource", "Invalid clock face").
ClockFaceData read_clock_face(InputStream& in);
// The relief or etch image of the given size ("Incomplete furnishing resource").
PlainImage read_plain_image(InputStream& in, uint32_t width, uint32_t height);

struct ClockPackData {
  std::array<ClockFaceData, clock_face_count> faces;
  PlainImage relief;  // 192 x 32
  PlainImage etch;    // 1536 x 560
};
ClockPackData read_clock_pack(InputStream& in);

// ---------------------------------------------------------------- on the GPU
// (defined in clock_pack_upload.cpp)

struct ClockFace {
  gpu::Image image;  // BC3, one level
  gpu::View view;
  uint32_t width = 0;
  uint32_t height = 0;
  std::array<float, 4> dial{};
  std::array<float, 4> carving{};
};

struct ClockTexture {
  gpu::Image image;  // R8, one level
  gpu::View view;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct ClockPack {
  std::array<ClockFace, clock_face_count> faces;  // 0 reef scenes, 1..6 habitat indices 0..5
  ClockTexture relief;  // bubble relief 192 x 32
  ClockTexture etch;    // clock etch 1536 x 560
};

inline constexpr const char* clock_pack_file_name = "clocks.tdc";

// Reads folder/clocks.tdc and uploads faces, relief and etch as they are
// read. Whatever was uploaded before a failure stays in pack for
// release_clock_pack. Failures are the reader's messages plus "Cannot upload
// furnishing texture"; a missing file reads as empty ("Incomplete furnishing
// resource").
void load_clock_pack(const std::filesystem::path& folder, ClockPack& pack);
void load_clock_pack(InputStream& in, ClockPack& pack);
// Destroys the faces, then etch, then relief (each view before its image).
// The overlay's teardown, which releases the language sheets between the
// faces and the etch, calls the two halves itself.
void release_clock_pack(ClockPack& pack);
void release_clock_faces(ClockPack& pack);
void release_clock_images(ClockPack& pack);  // etch, then relief

}  // namespace tidemere
