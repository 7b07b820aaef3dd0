/*
 * Turns one bank's blocks into a GPU texture, building it in a local pair so that a failure cannot
 * disturb the caller's handles.
 */
#include "habitat/bank_atlas.h"
#include "platform/error.h"
#include "render/pack_upload.h"

namespace tidemere {

void load_bank(const std::filesystem::path& folder, int habitat_index, BankTexture& bank) {
  InputStream in = InputStream::open_file(folder / bank_file_name);
  const std::vector<uint8_t> blocks = read_bank_image(in, habitat_index);
  BankTexture made;
  ImageUpload upload{bank_width, bank_height, 1, gpu::PixelFormat::BC1, &blocks, "panoramic bank"};
  if (!make_texture(upload, made.image, made.view)) {
    release_bank(made);
    fail("Panoramic bank upload failed");
  }
  // Overwrites the old handles without destroying them; release a loaded bank first.
  bank = made;
}

void release_bank(BankTexture& bank) {
  if (bank.view.id) gpu::destroy_view(bank.view);
  if (bank.image.id) gpu::destroy_image(bank.image);
  bank = {};
}

}  // namespace tidemere
