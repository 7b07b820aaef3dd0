/*
 * Parses the clock pack front to back from a stream: magic, face records, relief, etch. Nothing in
 * the data says where a part begins, so the read functions must be called in exactly that order. A
 * short read or a bad value leaves through fail, so a caller gets a complete result or none.
 */
#include "clock/clock_pack.h"

#include <cstring>

#include "platform/error.h"

namespace tidemere {
namespace {

constexpr const char* incomplete = "Incomplete furnishing resource";

}  // namespace

void read_clock_pack_magic(InputStream& in) {
  char magic[4];
  if (!in.read_all(magic, 4)) fail(incomplete);
  if (std::memcmp(magic, "TDC3", 4) != 0) fail("Unknown clock pack");
}

ClockFaceData read_clock_face(InputStream& in) {
  ClockFaceData face;
  uint32_t payload_size = 0;
  bool ok = read_u32(in, face.width) && read_u32(in, face.height);
  for (float& f : face.dial) ok = ok && read_f32(in, f);
  for (float& f : face.carving) ok = ok && read_f32(in, f);
  ok = ok && read_u32(in, payload_size);
  if (!ok) fail(incomplete);
  // BC3 stores 4 x 4 pixels in 16 bytes, one byte per pixel: a 384 x 8 face must announce 3072.
  // Checking before the resize keeps a corrupt size from driving the allocation.
  if (face.width != clock_face_width || face.height < min_clock_face_height || face.height > max_clock_face_height ||
      face.height % 4 != 0 || payload_size != uint64_t(face.height) * clock_face_width)
    fail("Invalid clock face");
  face.bc3.resize(payload_size);
  if (!in.read_all(face.bc3.data(), face.bc3.size())) fail(incomplete);
  return face;
}

PlainImage read_plain_image(InputStream& in, uint32_t width, uint32_t height) {
  PlainImage image{width, height, std::vector<uint8_t>(size_t(width) * height)};
  if (!in.read_all(image.pixels.data(), image.pixels.size())) fail(incomplete);
  return image;
}

ClockPackData read_clock_pack(InputStream& in) {
  ClockPackData pack;
  read_clock_pack_magic(in);
  for (auto& face : pack.faces) face = read_clock_face(in);
  pack.relief = read_plain_image(in, bubble_relief_width, bubble_relief_height);
  pack.etch = read_plain_image(in, clock_etch_width, clock_etch_height);
  return pack;
}

}  // namespace tidemere
