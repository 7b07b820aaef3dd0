// The built clocks.tdc reads back through the program's reader and is the
// generator's output byte for byte (so the build is reproducible).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "clock/clock_pack.h"
#include "tools/clock_gen/clock_art.h"

namespace tidemere {
namespace {

std::vector<uint8_t> built_pack() {
  std::ifstream in(std::string(TIDEMERE_BIN_DIR) + "/assets/aquarium/clocks.tdc", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ClockAsset, BuiltPackIsTheGeneratorsOutput) {
  const std::vector<uint8_t> bytes = built_pack();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes, write_clock_pack(make_clock_pack()));
}

TEST(ClockAsset, ReadsBackWithSensibleFaces) {
  const std::vector<uint8_t> bytes = built_pack();
  InputStream in = InputStream::from_memory(bytes.data(), bytes.size());
  const ClockPackData pack = read_clock_pack(in);
  EXPECT_EQ(in.remaining(), 0u);
  for (size_t f = 0; f < clock_face_count; ++f) {
    const ClockFaceData& face = pack.faces[f];
    EXPECT_EQ(face.height, clock_face_height);
    // The dial circle lies inside the face.
    EXPECT_GT(face.dial[0] - face.dial[2], 0.0f);
    EXPECT_LT(face.dial[0] + face.dial[2], 1.0f);
    EXPECT_GT(face.dial[1] - face.dial[3], 0.0f);
    EXPECT_LT(face.dial[1] + face.dial[3], face.carving[2]);
    EXPECT_EQ(face.carving[3], float(f));
  }
  // Faces differ from one another; relief and etch are not blank.
  EXPECT_NE(pack.faces[1].bc3, pack.faces[2].bc3);
  EXPECT_GT(*std::max_element(pack.relief.pixels.begin(), pack.relief.pixels.end()), 200);
  EXPECT_GT(std::count_if(pack.etch.pixels.begin(), pack.etch.pixels.end(), [](uint8_t v) { return v > 128; }), 10000);
}

TEST(ClockAsset, FaceShapeIsOpaqueInsideAndClearOutside) {
  const ClockFaceInput face = paint_clock_face(3);
  auto alpha = [&](uint32_t x, uint32_t y) { return face.image.pixels[(size_t(y) * clock_face_width + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);                        // corner beside the arch
  EXPECT_EQ(alpha(192, 200), 255);                  // dial centre
  EXPECT_EQ(alpha(192, clock_face_height - 10), 255);  // plinth
  EXPECT_EQ(alpha(192, clock_face_height - 1), 0);     // below the plinth
}

}  // namespace
}  // namespace tidemere
