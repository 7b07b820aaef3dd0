// The clock furnishings' art: seven painted faces, the bubble relief and the
// etch image, drawn from code so that every build makes the same bytes.
//
// Each face is an object standing in the water, its own for the reefs and
// for every habitat: a brass porthole on a coral rock, a carved mantel
// clock, a lily pad on its stalk, a river pebble, a scallop shell, a diver's
// bronze helmet and a glass bell jar. Colour in rgb, the object's outline
// in alpha (0 outside, soft at the edge; the bell jar's glass is partly
// clear). Hour marks and minute ticks are painted; the hands are the
// shader's.
//
// What the shader receives with each face:
//   dial    = (centre u, centre v, radius in u, radius in v): the dial circle
//             in face texture coordinates (u across, v down); the hands turn
//             about its centre and reach to its rim.
//   carving = (left u, top v, width u, height v) of the band on the base
//             where the face's ornament is engraved from the etch image.
// The relief is six 32 x 32 bubble sprites side by side: a thin bright rim,
// a clear middle, a soft inner shadow on the lower side and a highlight up
// and left, each a little differently lit.
// The etch image is a grid of 6 columns (language index 1..6) by 7 rows
// (face index) of 256 x 80 cells, each an engraved ornament band for its
// face; the shader picks the cell from its language and face values.
#pragma once

#include <array>
#include <cstdint>

#include "tools/formats/clock_pack_writer.h"

namespace tidemere {

inline constexpr uint32_t clock_face_height = 448;
inline constexpr uint32_t etch_cell_width = 256;
inline constexpr uint32_t etch_cell_height = 80;

// Which object a face is.
enum class FaceStyle : uint32_t { porthole, mantel, lily_pad, pebble, scallop, helmet, bell_jar };

struct FaceTheme {
  FaceStyle style;
  std::array<uint8_t, 3> body;    // the object's main material
  std::array<uint8_t, 3> accent;  // trim, bezel, encrustation
  std::array<uint8_t, 3> dial;    // dial disc
  std::array<uint8_t, 3> marks;   // hour marks and ticks
  std::array<float, 3> dial_circle;  // centre x, centre y, radius in texels
  std::array<float, 4> band;         // engraved band: left, top, width, height in texels
};

// Face 0 for the reef scenes, faces 1..6 for the habitats in order.
const std::array<FaceTheme, clock_face_count>& face_themes();

ClockFaceInput paint_clock_face(size_t face);
PlainImage paint_bubble_relief();
PlainImage paint_clock_etch();

ClockPackInput make_clock_pack();

}  // namespace tidemere
