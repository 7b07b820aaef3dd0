// The habitat renderer on the surfaceless device: the generated habitats
// drawn into an off-screen target and checked for what must be visible.
// Set TIDEMERE_HABITAT_FRAMES to a folder to keep every frame as a PNG.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "habitat/habitat_draw.h"
#include "habitat/habitat_renderer.h"
#include "life/habitat_placement.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/render/error_text.h"

namespace tidemere {
namespace {

using test::Pixels;

const std::filesystem::path habitat_folder = std::filesystem::path(TIDEMERE_BIN_DIR) / "assets/aquarium/biomes";

// Writes the most significant byte first, the order PNG uses for its lengths, sizes and checksums:
// 640 (0x280) goes out as 00 00 02 80.
void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
// Appends one PNG chunk. The length counts the data alone, but the checksum covers type and data
// together, so start is taken after the length has been written. Empty data, as for IEND, gives
// length 0 and a checksum over the four type letters.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_be32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}
// Keeps a frame for looking at when the folder variable is set.
void keep_frame(const std::string& name, const Pixels& rgba, int width, int height) {
  const char* folder = std::getenv("TIDEMERE_HABITAT_FRAMES");
  if (!folder) return;
  std::vector<uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    // Each PNG row begins with a filter byte; 0 means the row's bytes follow unfiltered.
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + ptrdiff_t(y) * width * 4, rgba.begin() + ptrdiff_t(y + 1) * width * 4);
  }
  // The buffer is made for the worst case. compress2 then overwrites size with the length it
  // really used, and the resize trims the unused tail, which would otherwise end up in the IDAT
  // chunk.
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(size);
  compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 6);
  packed.resize(size);
  std::vector<uint8_t> header, png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  put_be32(header, uint32_t(width));
  put_be32(header, uint32_t(height));
  // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter methods
  // and no interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  // The stream doesn't create folders, so the folder must exist already; a failed open goes
  // unreported and doesn't affect the test.
  std::ofstream(std::filesystem::path(folder) / (name + ".png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

struct Mean {
  double r = 0, g = 0, b = 0;
  double luma() const { return 0.3 * r + 0.59 * g + 0.11 * b; }
};
// Averages a rectangle whose right and bottom edges are exclusive and ignores alpha. The rectangle
// must hold at least one pixel, as the sums are divided by n.
Mean mean_of(const Pixels& p, int width, int x0, int y0, int x1, int y1) {
  Mean m;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* q = &p[(size_t(y) * width + x) * 4];
      m.r += q[0], m.g += q[1], m.b += q[2];
      ++n;
    }
  m.r /= n, m.g /= n, m.b /= n;
  return m;
}
// Mean absolute difference per byte, from 0 to 255. Alpha is counted too, so a change of 4 in just
// one channel of every pixel gives 1. Both frames must have the same, non-zero size.
double difference(const Pixels& a, const Pixels& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

// Tests call load() to make a habitat resident and then frame() to draw it. The colour and depth
// targets are new for every frame, but the shadow target, the flux texture and the renderer's
// loaded assets are shared by all frames of a test.
class HabitatFrame : public test::GpuTest {
 protected:
  void SetUp() override {
    test::GpuTest::SetUp();
    display.color_format = gpu::PixelFormat::RGBA8;
    display.depth_format = gpu::PixelFormat::DepthStencil;
    display.sample_count = 1;
    // The renderer is created after the base SetUp and destroyed before the base TearDown, so its
    // GPU objects live entirely within the base fixture's lifetime.
    create_habitat_renderer(renderer, habitat_folder, display);
    shadow = test::make_target(256, 256);
    shadow_depth = test::make_depth_view(256, 256, gpu::PixelFormat::Depth);
    // A caustic-like flux pattern: bright ridges on grey.
    std::vector<uint8_t> flux(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // The product of the sines stays within -1 and 1, so the value stays within 1 and 255 and
        // can't wrap.
        const uint8_t v = uint8_t(128 + 127 * std::sin(x * 0.4) * std::sin(y * 0.3));
        for (int c = 0; c < 4; ++c) flux[size_t(y * 64 + x) * 4 + c] = v;
      }
    gpu::ImageDesc flux_desc;
    flux_desc.width = flux_desc.height = 64;
    // The description only points at the pixels, so the image must be made before flux goes out of
    // scope.
    flux_desc.mips[0] = {flux.data(), flux.size()};
    flux_view = gpu::make_view({gpu::ViewKind::Texture, gpu::make_image(flux_desc)});
  }
  void TearDown() override {
    destroy_habitat_renderer(renderer);
    test::GpuTest::TearDown();
  }

  // Starts from a fresh HabitatLife, so no animals of the previous habitat remain. The pack has to
  // be assigned before place_animals, which gets only life and the population. Index -1 unloads
  // the resident habitat.
  void load(int habitat, int population) {
    life = HabitatLife{};
    life.pack = load_habitat(renderer, habitat);
    place_animals(life, population);
  }

  Pixels frame(int width, int height, float clock = 20, float night = 0, bool cast = true) {
    const test::Target target = test::make_target(width, height);
    const gpu::View depth = test::make_depth_view(width, height, gpu::PixelFormat::DepthStencil);
    gpu::Pass pass = test::clear_pass(target, {0, 0, 0, 1}, depth);
    pass.swapchain.width = width;
    pass.swapchain.height = height;
    HabitatPassInputs in;
    in.pass = &pass;
    // Habitat scenes are numbered from 6: habitat 0 is scene 6, while the overlay is expected to
    // show it as number 1.
    in.scene = renderer.habitat_index + 6;
    in.clock = clock;
    in.night = night;
    in.shadow_attachment = shadow.color;
    in.shadow_texture = shadow.texture;
    in.shadow_depth = shadow_depth;
    in.caustics = flux_view;
    in.refresh_shadow = cast;
    HabitatFrameHooks hooks;
    // The hook copies its arguments into the fixture for the test to read afterwards. If no
    // overlay is drawn, the fields keep the values of an earlier frame.
    hooks.draw_overlay = [this](int number, int animals, std::array<float, 3>, float) {
      overlay_number = number;
      overlay_animals = animals;
    };
    draw_habitat(renderer, life, in, hooks);
    gpu::commit();
    return test::read(target);
  }

  gpu::Environment display;
  HabitatScene renderer;
  HabitatLife life;
  test::Target shadow;
  gpu::View shadow_depth, flux_view;
  int overlay_number = 0, overlay_animals = 0;
};

TEST_F(HabitatFrame, EveryHabitatDrawsWaterAboveAndItsBedBelow) {
  std::vector<Mean> tops;
  for (int h = 0; h < 6; ++h) {
    load(h, 28);
    const Pixels p = frame(640, 360);
    keep_frame("habitat_" + std::to_string(h), p, 640, 360);
    EXPECT_EQ(overlay_number, h + 1);
    EXPECT_EQ(overlay_animals, 28);
    // The top 40 rows should hold only water and the bottom 30 the bed.
    const Mean top = mean_of(p, 640, 0, 0, 640, 40), bottom = mean_of(p, 640, 0, 330, 640, 360);
    const WaterPalette& water = renderer.pack.palette;
    // The top of the frame is lit water of the habitat's own hue.
    const int strongest = water.upper[0] > water.upper[1] ? (water.upper[0] > water.upper[2] ? 0 : 2)
                                                          : (water.upper[1] > water.upper[2] ? 1 : 2);
    const double channels[3] = {top.r, top.g, top.b};
    // The palette's strongest channel must also lead in the picture. One level of slack covers
    // channels that are nearly equal.
    for (int c = 0; c < 3; ++c) EXPECT_LE(channels[c], channels[strongest] + 1) << "habitat " << h;
    EXPECT_GT(top.luma(), 40) << "habitat " << h;
    EXPECT_NE(int(bottom.luma()), int(top.luma())) << "habitat " << h;
    tops.push_back(top);
  }
  // Compares all 15 pairs. The differences in luma, blue and red are added up, so 3, 2 and 2 make
  // 7 and pass although each alone is small.
  for (int a = 0; a < 6; ++a)
    for (int b = a + 1; b < 6; ++b)
      EXPECT_GT(std::abs(tops[a].luma() - tops[b].luma()) + std::abs(tops[a].b - tops[b].b) +
                    std::abs(tops[a].r - tops[b].r),
                6)
          << a << " and " << b << " look alike";
}

TEST_F(HabitatFrame, NightIsDarkerAndBluer) {
  load(4, 10);
  // Both frames use clock 20, so nothing but the night value differs between them.
  const Pixels day = frame(320, 180, 20, 0), night = frame(320, 180, 20, 1);
  const Mean d = mean_of(day, 320, 0, 0, 320, 180), n = mean_of(night, 320, 0, 0, 320, 180);
  EXPECT_LT(n.luma(), d.luma() * 0.8);
  // The blue to red ratio is compared because both channels darken at night. Red is raised to at
  // least 1 so that an almost black channel can't blow up the ratio.
  EXPECT_GT(n.b / std::max(n.r, 1.0), d.b / std::max(d.r, 1.0));
}

TEST_F(HabitatFrame, AnimalsAppearAndMove) {
  load(5, 4);
  HabitatLife empty = life;
  empty.animals.clear();
  // frame() draws the life member, so the copy without animals is swapped in for one frame and
  // swapped back. Both share the same pack, which leaves the animals as the only difference.
  std::swap(life, empty);
  const Pixels none = frame(320, 180);
  std::swap(life, empty);
  const Pixels some = frame(320, 180);
  EXPECT_GT(difference(none, some), 0.5);
  // The same scene later differs: bells pulse, shafts drift.
  EXPECT_GT(difference(some, frame(320, 180, 21.5f)), 0.2);
  // The same inputs draw the same picture.
  EXPECT_EQ(some, frame(320, 180));
}

TEST_F(HabitatFrame, SpecimenFillsTheMiddle) {
  load(0, 10);
  const Pixels scene = frame(320, 180);
  pose_specimen(life, 0, 0);
  const Pixels specimen = frame(320, 180);
  keep_frame("specimen", specimen, 320, 180);
  // Only the 20 x 20 pixels around the centre (160, 90) are compared, where the specimen should
  // cover what the ordinary scene shows.
  const Mean before = mean_of(scene, 320, 150, 80, 170, 100), after = mean_of(specimen, 320, 150, 80, 170, 100);
  EXPECT_GT(std::abs(before.luma() - after.luma()) + std::abs(before.r - after.r) + std::abs(before.b - after.b), 10);
}

TEST_F(HabitatFrame, PlacementYGrowsDownTheFrame) {
  // Placement and pointer positions count y downward from the frame's
  // centre; an animal placed at +y must be drawn in the lower half.
  load(0, 1);
  // The baseline is posed as well, with index -1, so that later frames are compared with another
  // posed frame and not with the ordinary scene.
  pose_specimen(life, -1, 0);
  const Pixels empty = frame(320, 180);
  pose_specimen(life, 0, 0);
  // Made smaller so that the animal fits into one half of the frame; a large one would change rows
  // on both sides of the centre and spoil the 4 to 1 ratio.
  life.animals[0].scale *= 0.35f;
  auto changed_rows = [&](float y) {
    // Position and home get the same y, so the result doesn't depend on which of them the drawing
    // uses.
    life.animals[0].position.y = life.animals[0].home.y = y;
    const Pixels p = frame(320, 180);
    double top = 0, bottom = 0;
    for (int row = 0; row < 180; ++row)
      for (int x = 0; x < 320; ++x)
        for (int c = 0; c < 3; ++c) {
          const size_t i = (size_t(row) * 320 + x) * 4 + c;
          (row < 90 ? top : bottom) += std::abs(int(p[i]) - int(empty[i]));
        }
    return std::pair{top, bottom};
  };
  const auto [low_top, low_bottom] = changed_rows(110);
  EXPECT_GT(low_bottom, 4 * low_top);
  const auto [high_top, high_bottom] = changed_rows(-110);
  EXPECT_GT(high_top, 4 * high_bottom);
}

TEST_F(HabitatFrame, SandPuffsRiseAroundTheRestingRay) {
  load(3, 4);
  // Everything below relies on the first animal being of kind 7, so the test stops here if the
  // placement gives another.
  ASSERT_EQ(renderer.pack.models[life.animals[0].model].kind, 7u);
  // Early in its cycle the first ray's puff shows; a responding ray raises none.
  const Pixels puffing = frame(320, 180, 0.2f);
  keep_frame("sand_puffs", puffing, 320, 180);
  life.animals[0].response_timer = 0.5f;
  const Pixels still = frame(320, 180, 0.2f);
  // Puffs are sand-coloured: where the frames differ, the puffing one is warmer.
  int changed = 0;
  long warmer = 0;
  for (size_t i = 0; i < puffing.size(); i += 4) {
    // Pixels whose red and blue together change by less than 6 are skipped as too faint to judge.
    if (std::abs(int(puffing[i]) - int(still[i])) + std::abs(int(puffing[i + 2]) - int(still[i + 2])) < 6) continue;
    ++changed;
    // Warmth is red minus blue. Red 120 and blue 90 against red 100 and blue 90 is 30 against 10,
    // which adds 20; a cooler pixel subtracts.
    warmer += (int(puffing[i]) - int(puffing[i + 2])) - (int(still[i]) - int(still[i + 2]));
  }
  EXPECT_GT(changed, 60);
  EXPECT_GT(warmer, 0);
}

TEST_F(HabitatFrame, CastPassMarksTheShadowMap) {
  load(3, 10);
  frame(320, 180, 20, 0, true);
  const Pixels map = test::read(shadow);
  int covered = 0;
  // Looks at the first channel of each of the 256 x 256 texels and counts those above 128.
  for (size_t i = 0; i < map.size(); i += 4) covered += map[i] > 128;
  EXPECT_GT(covered, 100);
}

TEST_F(HabitatFrame, WideFramesLoadTheBankOnce) {
  struct Case {
    int habitat, width, height;
    bool bank;
  };
  const Case cases[] = {{0, 1280, 720, false}, {0, 1440, 720, true}, {2, 1000, 1000, false},
                        {4, 1600, 600, true},  {5, 1600, 600, false}};
  for (const Case& c : cases) {
    // Unloading first makes each case start without a bank. Habitat 0 comes twice in a row, and
    // loading an index that is already resident rereads nothing.
    load(-1, 0);
    load(c.habitat, 4);
    // A quarter of the size keeps the aspect ratio, which decides about the bank: habitat 0 needs
    // none at 1280 x 720 but gets one at 1440 x 720, which is 2 to 1.
    const Pixels p = frame(c.width / 4, c.height / 4);
    EXPECT_EQ(renderer.bank.view.id != 0, c.bank) << c.habitat << " at " << c.width << "x" << c.height;
    if (c.bank) {
      keep_frame("bank_" + std::to_string(c.habitat), p, c.width / 4, c.height / 4);
      EXPECT_EQ(gpu::query_view_state(renderer.bank.view), gpu::ResourceState::Valid);
      // Stays loaded on a narrower frame while the habitat is resident.
      frame(160, 90);
      EXPECT_NE(renderer.bank.view.id, 0u);
    }
  }
}

TEST_F(HabitatFrame, SwitchingHabitatsSwapsTheBank) {
  load(0, 4);
  frame(400, 100);
  ASSERT_NE(renderer.bank.view.id, 0u);
  // The handle is copied so that its state can still be queried after the renderer has dropped the
  // view.
  const gpu::View first = renderer.bank.view;
  load(1, 4);
  // The old bank goes as soon as another habitat is loaded; the new one arrives only with the next
  // wide frame.
  EXPECT_EQ(renderer.bank.view.id, 0u);
  EXPECT_NE(gpu::query_view_state(first), gpu::ResourceState::Valid);
  frame(400, 100);
  EXPECT_EQ(gpu::query_view_state(renderer.bank.view), gpu::ResourceState::Valid);
}

TEST_F(HabitatFrame, ResidencyFollowsTheIndex) {
  load(1, 10);
  const gpu::Buffer first = renderer.pack.models[0].vertex_buffer;
  const HabitatRoster again = load_habitat(renderer, 1);
  EXPECT_EQ(renderer.pack.models[0].vertex_buffer.id, first.id);  // nothing reread
  EXPECT_EQ(again.roster, life.pack.roster);
  EXPECT_EQ(load_habitat(renderer, -1).habitat_index, -1);
  EXPECT_TRUE(renderer.pack.models.empty());
  EXPECT_NE(gpu::query_buffer_state(first), gpu::ResourceState::Valid);
  // No resident habitat: nothing is drawn, not even the overlay.
  life.animals.clear();
  // Reset by hand, since the hook leaves the old number standing when it isn't called.
  overlay_number = 0;
  frame(64, 36);
  EXPECT_EQ(overlay_number, 0);

  renderer.folder = "/nonexistent";
  EXPECT_EQ(testing::error_text([&] { load_habitat(renderer, 2); }), "Incomplete biome asset");
  // A failed load mustn't leave index 2 behind, as a matching index is what marks a habitat as
  // already resident.
  EXPECT_EQ(renderer.habitat_index, -1);
}

TEST_F(HabitatFrame, MissingBankEndsTheFrameWithItsMessage) {
  load(2, 4);
  // The habitat itself is already loaded, so the broken folder is first noticed when the 4 to 1
  // frame asks for the bank.
  renderer.folder = "/nonexistent";
  EXPECT_EQ(testing::error_text([&] { frame(400, 100); }), "Incomplete biome asset");
  EXPECT_EQ(renderer.bank.view.id, 0u);
}

// A plain TEST without the fixture, so no graphics setup has run when the renderer is created.
TEST(HabitatRendererCreation, WithoutAGraphicsLayerThePipelinesAreUnavailable) {
  HabitatScene renderer;
  EXPECT_EQ(testing::error_text([&] { create_habitat_renderer(renderer, habitat_folder, {}); }),
            "Biome pipeline unavailable");
  EXPECT_EQ(renderer.sampler.id, 0u);  // the sampler comes last
}

TEST_F(HabitatFrame, MultisampledDisplayDrawsWithCoverage) {
  // A second renderer beside the fixture's, with its own resident habitat. The fixture destroys
  // only its own, so this one is destroyed at the end of the test.
  HabitatScene msaa;
  gpu::Environment four = display;
  four.sample_count = 4;
  create_habitat_renderer(msaa, habitat_folder, four);
  EXPECT_TRUE(msaa.multisampled);
  EXPECT_FALSE(renderer.multisampled);
  HabitatLife animals;
  animals.pack = load_habitat(msaa, 3);
  place_animals(animals, 10);

  gpu::ImageDesc colour;
  colour.width = 160, colour.height = 90, colour.format = gpu::PixelFormat::RGBA8, colour.sample_count = 4;
  colour.render_target = true;
  gpu::ImageDesc resolved = colour;
  // Drawing goes into the four-sample image, but the pixels are read from this single-sample image
  // it is resolved into.
  resolved.sample_count = 1;
  const gpu::Image resolve = gpu::make_image(resolved);
  gpu::Pass pass;
  pass.attachments.colors[0] = gpu::make_view({gpu::ViewKind::ColorAttachment, gpu::make_image(colour)});
  pass.attachments.resolves[0] = gpu::make_view({gpu::ViewKind::ResolveAttachment, resolve});
  pass.attachments.depth_stencil = test::make_depth_view(160, 90, gpu::PixelFormat::DepthStencil, 4);
  pass.swapchain.width = 160, pass.swapchain.height = 90, pass.swapchain.sample_count = 4;
  HabitatPassInputs in;
  in.pass = &pass;
  in.clock = 20;
  in.shadow_attachment = shadow.color;
  in.shadow_texture = shadow.texture;
  in.shadow_depth = shadow_depth;
  in.caustics = flux_view;
  // The empty hooks also check that a habitat can be drawn without an overlay callback.
  draw_habitat(msaa, animals, in, {});
  gpu::commit();
  Pixels p(160 * 90 * 4);
  ASSERT_TRUE(gpu::read_image(resolve, p.data(), p.size()));
  keep_frame("msaa", p, 160, 90);
  const Mean top = mean_of(p, 160, 0, 0, 160, 10), bottom = mean_of(p, 160, 0, 80, 160, 90);
  EXPECT_GT(top.b, top.r);         // open water
  EXPECT_GT(bottom.r, bottom.b);   // the sand
  destroy_habitat_renderer(msaa);
}

}  // namespace
}  // namespace tidemere
