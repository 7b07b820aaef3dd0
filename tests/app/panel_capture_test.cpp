// A captured frame of the open settings panel, decoded and read against the
// panel's own layout: the panel where its transform puts it, text inked
// inside the boxes the layout gives its labels (and nowhere beside them),
// and the selected population button marked in the selected colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ui_strings.h"
#include "overlay/language_pack.h"
#include "overlay/settings_panel.h"
#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"
#include "tests/platform/png_reader.h"

namespace tidemere {
namespace {

using testing_support::run_program;
using testing_support::TestFolder;

constexpr int width = 1280;
constexpr int height = 720;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return uint32_t{rgba[i]} << 16 | uint32_t{rgba[i + 1]} << 8 | rgba[i + 2];
  }
};

int distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {16, 8, 0})
    d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
  return d;
}

Picture capture(const TestFolder& folder, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--capture", folder.file("panel.png"), "--width", std::to_string(width),
                                   "--height", std::to_string(height), "--time", "2", "--settings"};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto result = run_program(folder, args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const testing::DecodedPng png = testing::decode_png_file(folder.file("panel.png"));
  EXPECT_TRUE(png.ok) << png.problem;
  return {static_cast<int>(png.width), static_cast<int>(png.height), png.rgba};
}

GlyphTable sheet_glyphs(int language) {
  InputStream in = InputStream::open_file(std::filesystem::path(TIDEMERE_BIN_DIR) / "assets" / "aquarium" / "panel.tdu");
  return read_language_pack(in)[static_cast<size_t>(language)].glyphs;
}

struct PixelBox {
  int x0, y0, x1, y1;
};

PixelBox to_pixels(const PanelTransform& t, const QuadRect& r) {
  const QuadRect m = map_panel_rect(t, r);
  return {static_cast<int>(m.x * width), static_cast<int>(m.y * height), static_cast<int>((m.x + m.width) * width),
          static_cast<int>((m.y + m.height) * height)};
}

// Pixels in the box that differ from `ground` by more than a faint edge.
int inked(const Picture& p, const PixelBox& b, uint32_t ground) {
  int n = 0;
  for (int y = std::max(b.y0, 0); y < std::min(b.y1, p.height); ++y)
    for (int x = std::max(b.x0, 0); x < std::min(b.x1, p.width); ++x) n += distance(p.at(x, y), ground) > 60;
  return n;
}

struct Case {
  const char* name;
  const char* language;
  int sheet;
  const char* fish;
  int selected;  // population button drawn selected
};

class PanelCapture : public ::testing::TestWithParam<Case> {};

TEST_P(PanelCapture, ShowsThePanelWhereItsLayoutPutsIt) {
  const Case& c = GetParam();
  TestFolder folder;
  const Picture picture = capture(folder, {"--language", c.language, "--fish", c.fish});
  ASSERT_EQ(picture.width, width);
  ASSERT_EQ(picture.height, height);

  const GlyphTable glyphs = sheet_glyphs(c.sheet);
  SettingsPanel panel;
  SceneSelection values;
  values.population_level = c.selected;
  open_panel(panel, false, values, false, glyphs);
  const PanelContext context{&glyphs, {}, 0};
  const OverlayList list = layout_panel(panel, context, width, height);

  // The panel's own colour fills its empty areas, left of the row titles
  // and between the dividers, and the scene shows left of the panel.
  constexpr uint32_t panel_colour = 0xF9FCFD;
  for (const QuadRect& empty : {QuadRect{8, 300, 10, 10}, QuadRect{560, 200, 8, 8}, QuadRect{300, 480, 100, 6}}) {
    const PixelBox b = to_pixels(panel.transform, empty);
    EXPECT_EQ(inked(picture, b, panel_colour), 0) << empty.x << "," << empty.y;
  }
  const PixelBox outside = to_pixels(panel.transform, {-60, 300, 20, 20});
  EXPECT_GT(inked(picture, outside, panel_colour), 0);

  // Row titles: ink inside the label's box, none in the room to its right.
  for (const int text : {ui_key::habitat, ui_key::population, ui_key::day_and_night, ui_key::camera}) {
    const auto item = std::find_if(list.items.begin(), list.items.end(),
                                   [&](const OverlayItem& i) { return i.label && i.text == text; });
    ASSERT_NE(item, list.items.end()) << text;
    const QuadRect r = label_rect(glyphs[static_cast<size_t>(text)], item->rect.x, item->rect.y, false,
                                  item->max_width, item->max_height);
    const PixelBox box = to_pixels(panel.transform, r);
    const int area = (box.x1 - box.x0) * (box.y1 - box.y0);
    EXPECT_GT(inked(picture, box, panel_colour), area / 40) << c.name << " text " << text;
    const PixelBox beside = to_pixels(panel.transform, {r.x + r.width + 3, r.y, 180 - r.x - r.width, r.height});
    EXPECT_EQ(inked(picture, beside, panel_colour), 0) << c.name << " text " << text;
  }

  // The population buttons: the selected one in the selected colour, the
  // others plain, read near their left edge where no text lies.
  for (int i = 0; i < 3; ++i) {
    const float x = 192.0f + 119.0f * static_cast<float>(i);
    const PixelBox b = to_pixels(panel.transform, {x + 6, 212, 6, 16});
    const uint32_t expected = i == c.selected ? 0xC9EAF4 : 0xF0F5F7;
    EXPECT_EQ(inked(picture, b, expected), 0) << c.name << " button " << i;
    EXPECT_LE(distance(picture.at((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2), expected), 3) << c.name << " button " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, PanelCapture,
                         ::testing::Values(Case{"english_medium", "en", 1, "10", 1},
                                           Case{"german_many", "de", 4, "28", 2},
                                           Case{"japanese_few", "ja", 2, "4", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidemere
