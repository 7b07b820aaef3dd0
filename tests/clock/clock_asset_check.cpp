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
    // The engraved band lies on the face, below the dial.
    EXPECT_GE(face.carving[0], 0.0f);
    EXPECT_LE(face.carving[0] + face.carving[2], 1.0f);
    EXPECT_LT(face.dial[1] + face.dial[3], face.carving[1]);
    EXPECT_LE(face.carving[1] + face.carving[3], 1.0f);
  }
  // Faces differ from one another; relief and etch are not blank.
  for (size_t a = 0; a < clock_face_count; ++a)
    for (size_t b = a + 1; b < clock_face_count; ++b) EXPECT_NE(pack.faces[a].bc3, pack.faces[b].bc3) << a << " " << b;
  EXPECT_GT(*std::max_element(pack.relief.pixels.begin(), pack.relief.pixels.end()), 200);
  EXPECT_GT(std::count_if(pack.etch.pixels.begin(), pack.etch.pixels.end(), [](uint8_t v) { return v > 128; }), 10000);
}

TEST(ClockAsset, FaceShapeIsOpaqueInsideAndClearOutside) {
  for (size_t f = 0; f < clock_face_count; ++f) {
    const ClockFaceInput face = paint_clock_face(f);
    const FaceTheme& theme = face_themes()[f];
    auto alpha = [&](double x, double y) {
      return face.image.pixels[(size_t(y) * clock_face_width + size_t(x)) * 4 + 3];
    };
    EXPECT_EQ(alpha(0, 0), 0) << f;                                                     // top corners clear
    EXPECT_EQ(alpha(clock_face_width - 1, 0), 0) << f;
    EXPECT_EQ(alpha(theme.dial_circle[0], theme.dial_circle[1]), 255) << f;             // dial centre
    EXPECT_EQ(alpha(theme.dial_circle[0], theme.dial_circle[1] - theme.dial_circle[2] * 0.9), 255) << f;
    EXPECT_EQ(alpha(theme.band[0] + theme.band[2] / 2, theme.band[1] + theme.band[3] / 2), 255) << f;  // base
    EXPECT_EQ(alpha(192, clock_face_height - 1), 0) << f;                              // below the foot
  }
}

}  // namespace
}  // namespace tidemere
