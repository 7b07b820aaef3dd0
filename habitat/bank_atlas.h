// The panoramic bank atlas (banks.tdw): one 640 x 720 BC1 image of painted
// banks for each of the habitats 0..4, read one at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "gpu/gpu.h"
#include "render/read_buffer.h"

namespace tidemere {

inline constexpr uint32_t bank_width = 640;
inline constexpr uint32_t bank_height = 720;
inline constexpr uint32_t bank_count = 5;
inline constexpr uint32_t bank_image_size = bank_width * bank_height / 2;  // BC1, half a byte per texel
inline constexpr const char* bank_file_name = "banks.tdw";

// Reads the BC1 blocks of the bank of habitat_index (0..4), skipping the
// others. Fails with "Incomplete biome asset" or "Invalid panoramic bank
// atlas".
std::vector<uint8_t> read_bank_image(InputStream& in, int habitat_index);

// The bank of the current habitat on the GPU (both handles 0 when none).
struct BankTexture {
  gpu::Image image;
  gpu::View view;
};

// Reads the bank of habitat_index from folder/banks.tdw and uploads it as a
// 640 x 720 BC1 image with its view (defined in bank_atlas_upload.cpp).
// Fails with the reader's messages or "Panoramic bank upload failed"; on
// failure nothing is kept (objects already made are destroyed) and bank is
// left as it was.
void load_bank(const std::filesystem::path& folder, int habitat_index, BankTexture& bank);
// Destroys the view, then the image, and zeroes both handles.
void release_bank(BankTexture& bank);

}  // namespace tidemere
