// Where habitat animals are placed: the species each slot takes in newer
// packs and the fixed spots of particular species, in layout coordinates
// (x 0..700 to the right, y 0..394, z toward the viewer) with a size.
#pragma once

#include <array>
#include <cstdint>

namespace tidemere {

struct PlacementRow {
  float x, y, z, size;
};

// Roster slots without a species table entry of their own start here.
inline constexpr std::array<int, 6> habitat_secondary_base{2, 2, 3, 2, 3, 2};

// Roster slot of animal m in packs of version 2 and later: [habitat][m mod 10].
inline constexpr std::array<std::array<uint8_t, 10>, 6> habitat_species_table{{
    {0, 1, 2, 3, 1, 2, 0, 1, 2, 1},
    {0, 1, 2, 3, 0, 2, 0, 2, 1, 0},
    {0, 1, 3, 4, 2, 1, 3, 1, 3, 1},
    {0, 1, 2, 3, 1, 2, 0, 1, 2, 1},
    {0, 1, 3, 4, 2, 3, 2, 2, 3, 2},
    {0, 1, 2, 3, 0, 2, 3, 1, 2, 3},
}};

// Home spots of the secondary species, two per habitat.
inline constexpr std::array<PlacementRow, 12> habitat_secondary_rows{{
    {231, 155, 43, 78}, {350, 329, 93, 73}, {422, 201, 35, 71}, {260, 354, 110, 52},
    {462, 101, 24, 75}, {498, 274, 96, 91}, {455, 176, 64, 86}, {391, 306, 93, 88},
    {290, 153, 22, 92}, {545, 315, 122, 61}, {538, 171, 54, 94}, {126, 245, 74, 77},
}};

inline constexpr PlacementRow kind18_row{385, 307, 125, 81};

// Spots without a size of their own (x, y, z; size unused).
inline constexpr std::array<PlacementRow, 3> kelp_kind18_rows{{{385, 307, 125, 0}, {609, 255, 113, 0}, {327, 350, 126, 0}}};
inline constexpr std::array<PlacementRow, 3> kelp_kind14_rows{{{581, 327, 122, 0}, {656, 231, 109, 0}, {600, 372, 123, 0}}};
inline constexpr std::array<PlacementRow, 3> kelp_kind11_rows{{{492, 242, 116, 0}, {641, 302, 114, 0}, {395, 364, 120, 0}}};

inline constexpr std::array<PlacementRow, 3> sands_kind7_rows{{{265, 212, 93, 141}, {526, 223, 77, 36}, {620, 323, 111, 39}}};
inline constexpr std::array<PlacementRow, 3> rapids_kind6_rows{{{193, 249, 117, 195}, {558, 233, 64, 100}, {78, 337, 144, 89}}};
inline constexpr std::array<PlacementRow, 4> rapids_kind5_rows{
    {{190, 134, 94, 78}, {396, 181, 38, 47}, {340, 333, 113, 56}, {66, 170, 86, 44}}};
// Rows 1 and 2 of the kind-16 spots (row 0 is the secondary row itself).
inline constexpr std::array<PlacementRow, 2> rapids_kind16_rows{{{338, 215, 86, 63}, {647, 315, 103, 72}}};

// Row i of a table, reusing the last row for counts past its end.
template <typename Table>
constexpr const PlacementRow& row_or_last(const Table& table, int i) {
  const int last = static_cast<int>(table.size()) - 1;
  return table[i < 0 ? 0 : (i > last ? last : i)];
}

}  // namespace tidemere
