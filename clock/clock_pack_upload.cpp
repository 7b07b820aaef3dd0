/*
 * Moves the clock pack from a stream into GPU textures and destroys them again. Loading decodes
 * one part, uploads it and drops the decoded bytes before reading the next, so the whole pack is
 * not held in memory at once. Handles go straight into the caller's pack, which is how a release
 * after a failed load finds them.
 */
#include "clock/clock_pack.h"
#include "platform/error.h"
#include "render/pack_upload.h"

namespace tidemere {
namespace {

void upload_plain(const PlainImage& data, ClockTexture& texture, const char* label) {
  texture.width = data.width;
  texture.height = data.height;
  ImageUpload upload{data.width, data.height, 1, gpu::PixelFormat::R8, &data.pixels, label};
  if (!make_texture(upload, texture.image, texture.view)) fail("Cannot upload furnishing texture");
}

// The view goes first because it refers to the image. Clearing both handles makes a second release
// do nothing, and the id checks let a partly loaded pack through.
void release_texture(gpu::Image& image, gpu::View& view) {
  if (view.id) gpu::destroy_view(view);
  if (image.id) gpu::destroy_image(image);
  image = {};
  view = {};
}

}  // namespace

void load_clock_pack(InputStream& in, ClockPack& pack) {
  read_clock_pack_magic(in);
  for (ClockFace& face : pack.faces) {
    ClockFaceData data = read_clock_face(in);
    face.width = data.width;
    face.height = data.height;
    face.dial = data.dial;
    face.carving = data.carving;
    ImageUpload upload{data.width, data.height, 1, gpu::PixelFormat::BC3, &data.bc3, "clock face"};
    if (!make_texture(upload, face.image, face.view)) fail("Cannot upload furnishing texture");
  }
  upload_plain(read_plain_image(in, bubble_relief_width, bubble_relief_height), pack.relief, "bubble relief");
  upload_plain(read_plain_image(in, clock_etch_width, clock_etch_height), pack.etch, "clock etch");
}

void load_clock_pack(const std::filesystem::path& folder, ClockPack& pack) {
  InputStream in = InputStream::open_file(folder / clock_pack_file_name);
  load_clock_pack(in, pack);
}

void release_clock_faces(ClockPack& pack) {
  for (ClockFace& face : pack.faces) release_texture(face.image, face.view);
}

void release_clock_images(ClockPack& pack) {
  release_texture(pack.etch.image, pack.etch.view);
  release_texture(pack.relief.image, pack.relief.view);
}

void release_clock_pack(ClockPack& pack) {
  release_clock_faces(pack);
  release_clock_images(pack);
}

}  // namespace tidemere
