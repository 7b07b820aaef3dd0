// The clock furnishings' art: seven painted faces, the bubble relief and the
// etch image, drawn from code so that every build makes the same bytes.
//
// What the shader receives with each face:
//   dial    = (centre u, centre v, radius in u, radius in v): the dial circle
//             in face texture coordinates (u across, v down); the hands turn
//             about its centre.
//   carving = (frame width in u, hour-mark length as a fraction of the
//             radius, v of the top of the plinth, face style 0..6).
// The faces are arched plaques on a plinth: colour in rgb, the plaque's
// shape in alpha (0 outside, soft at the edge).
// The relief is six 32 x 32 bubble height maps side by side (round, with a
// highlight offset up-left, each a little differently lit).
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

struct FaceTheme {
  std::array<uint8_t, 3> frame;  // plaque and plinth
  std::array<uint8_t, 3> dial;   // dial disc
  std::array<uint8_t, 3> marks;  // hour marks and rings
  uint32_t ornament;             // 0..6: the etch band's motif
};

// Face 0 for the reef scenes, faces 1..6 for the habitats in order.
const std::array<FaceTheme, clock_face_count>& face_themes();

ClockFaceInput paint_clock_face(size_t face);
PlainImage paint_bubble_relief();
PlainImage paint_clock_etch();

ClockPackInput make_clock_pack();

}  // namespace tidemere
