// Materials and proportions of the seven clock faces (384 x 448 texels).
#pragma once

#include "tools/clock_gen/clock_art.h"

namespace tidemere {

inline constexpr std::array<FaceTheme, clock_face_count> clock_face_themes = {{
    // reef: a brass porthole clock set in a rock crusted with coralline
    {FaceStyle::porthole, {176, 132, 70}, {214, 120, 140}, {238, 230, 208}, {58, 42, 26},
     {192, 196, 124}, {92, 404, 200, 28}},
    // amber leaf bay: a carved mantel clock of dark wood with a leaf finial
    {FaceStyle::mantel, {120, 70, 34}, {214, 150, 60}, {246, 224, 182}, {82, 44, 18},
     {192, 222, 118}, {40, 404, 304, 30}},
    // water lily canopy: a lily pad on its stalk
    {FaceStyle::lily_pad, {78, 128, 58}, {232, 170, 196}, {230, 240, 214}, {36, 70, 30},
     {192, 190, 114}, {92, 410, 200, 24}},
    // silver rapids: a smooth river pebble
    {FaceStyle::pebble, {128, 134, 138}, {188, 196, 202}, {232, 238, 242}, {46, 56, 68},
     {192, 226, 116}, {96, 392, 192, 30}},
    // shell sands: a scallop shell on a sandstone foot
    {FaceStyle::scallop, {226, 178, 136}, {246, 214, 176}, {250, 240, 222}, {120, 74, 44},
     {192, 236, 106}, {72, 406, 240, 28}},
    // golden kelp forest: a diver's bronze helmet gone green at the seams
    {FaceStyle::helmet, {164, 116, 54}, {70, 150, 126}, {226, 236, 222}, {30, 60, 52},
     {192, 204, 112}, {44, 408, 296, 28}},
    // moon jelly drift: a glass bell jar on a silver foot
    {FaceStyle::bell_jar, {150, 190, 230}, {196, 204, 220}, {226, 232, 250}, {40, 52, 96},
     {192, 244, 106}, {40, 412, 304, 24}},
}};

}  // namespace tidemere
