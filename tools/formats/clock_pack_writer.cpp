/*
 * Writes one record per face, holding its size, dial, carving and BC3 blocks, and then the relief
 * and etch pixels. The overload taking plain images compresses the faces and passes them to the
 * other, which does the output. Relief and etch are checked there, so both routes get that check.
 */
#include "tools/formats/clock_pack_writer.h"

#include <stdexcept>

#include "tools/formats/byte_writer.h"

namespace tidemere {

std::vector<uint8_t> write_clock_pack(const ClockPackInput& input) {
  std::array<ClockFaceData, clock_face_count> faces;
  for (size_t i = 0; i < clock_face_count; ++i) {
    const RgbaImage& image = input.faces[i].image;
    // The compressor receives only a pointer and dimensions, so the buffer's length has to be
    // checked here.
    if (image.pixels.size() != size_t(image.width) * image.height * 4)
      throw std::invalid_argument("clock face pixels do not match its size");
    faces[i].width = image.width;
    faces[i].height = image.height;
    faces[i].dial = input.faces[i].dial;
    faces[i].carving = input.faces[i].carving;
    faces[i].bc3 = compress_bc3(image.pixels.data(), image.width, image.height);
  }
  return write_clock_pack(faces, input.relief, input.etch);
}

std::vector<uint8_t> write_clock_pack(const std::array<ClockFaceData, clock_face_count>& faces,
                                      const PlainImage& relief, const PlainImage& etch) {
  std::vector<uint8_t> out;
  append_magic(out, "TDC3");
  for (const ClockFaceData& face : faces) {
    append_u32(out, face.width);
    append_u32(out, face.height);
    for (float f : face.dial) append_f32(out, f);
    for (float f : face.carving) append_f32(out, f);
    append_u32(out, uint32_t(face.bc3.size()));
    append_bytes(out, face.bc3.data(), face.bc3.size());
  }
  // Only pixels are stored, so a reader has to know both sizes and that relief comes first.
  for (const PlainImage* image : {&relief, &etch}) {
    if (image->pixels.size() != size_t(image->width) * image->height)
      throw std::invalid_argument("relief and etch are 8-bit images");
    append_bytes(out, image->pixels.data(), image->pixels.size());
  }
  return out;
}

}  // namespace tidemere
