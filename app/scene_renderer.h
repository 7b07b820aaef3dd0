// The renderers TankApp owns, brought up together when the aquarium asset
// pack is loaded: the reef renderer with its GPU scene, the clock pack, the
// language sheets and the habitat renderer. The pack load is also where the
// aquarium's life learns its reef layouts, its habitat loader and its clock
// rectangle, and where the first scene is loaded.
#pragma once

#include <array>
#include <filesystem>

#include "clock/clock_pack.h"
#include "clock/clock_renderer.h"
#include "gpu/gpu.h"
#include "habitat/habitat_renderer.h"
#include "life/aquarium.h"
#include "overlay/interface_state.h"
#include "overlay/language_pack.h"
#include "overlay/overlay_renderer.h"
#include "render/frame.h"

namespace tidemere {

struct SceneRenderer {
  ReefRenderer reef;
  ClockPack clocks;
  ClockRenderer clock;  // the clock furnishing and time bubbles
  std::array<GlyphSheet, language_sheet_count> glyph_sheets{};
  OverlayRenderer overlay;
  float target_aspect = 16.0f / 9.0f;  // of the frame being drawn, for the overlay
  int target_width = 1280;  // pixels of the frame being drawn, for the clock
  int target_height = 720;
  InterfaceState* interface = nullptr;  // the panel, scene bar and status line (TankApp's)
  HabitatScene habitat;
  bool habitat_created = false;
  bool loaded = false;  // load_scene_renderer ran to its end
};

// Loads the aquarium asset pack at pack_path and everything beside it, in
// order: the pack's textures, batches, buffers and layouts; the clock and
// language packs from the pack's folder, the overlay renderer; the habitat renderer on the folder
// "biomes"; then the first scene (life starts with the blend at its target)
// and last the reef pipelines. The graphics layer must be set up with
// display. On failure the error propagates and release_scene_renderer
// frees whatever was created.
void load_scene_renderer(SceneRenderer& renderer, Aquarium& aquarium, const std::filesystem::path& pack_path,
                         const gpu::Environment& display, bool software_device);

// Draws and commits one frame into the frame targets.
void render_scene_frame(SceneRenderer& renderer, Aquarium& aquarium, const gpu::Swapchain& targets,
                        bool graded_colour);

// Releases everything in the shutdown order and shuts the graphics layer down.
void release_scene_renderer(SceneRenderer& renderer);

}  // namespace tidemere
