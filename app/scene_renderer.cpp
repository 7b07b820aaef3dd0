/*
 * Brings the reef, clock, overlay and habitat renderers up in a fixed order, draws each frame
 * through the reef renderer, and supplies the parts drawn elsewhere as callbacks. connect_hooks
 * fills the reef renderer's hooks and connect_life fills the aquarium's host, mostly with lambdas
 * that capture the SceneRenderer and the Aquarium by reference, so both objects must outlive the
 * hooks and stay where they are. render_scene_frame stores the target's size before render_frame
 * runs, and the clock and overlay callbacks read that stored size. The release steps for the
 * overlay and the habitat are hooks as well, installed before anything is loaded.
 */
#include "app/scene_renderer.h"

#include <ctime>

#include "habitat/habitat_draw.h"
#include "life/clock_placement.h"
#include "overlay/overlay_frame.h"
#include "overlay/status_line.h"
#include "life/habitat_placement.h"
#include "platform/clock.h"
#include "render/gpu_scene.h"

namespace tidemere {

namespace {

// The clock furnishing's place for a scene on a target of the given aspect.
ClockRect clock_rect_of(const ClockPack& clocks, int scene, float aspect) {
  // Held as size_t, so one comparison covers the whole range: a negative index would turn into a
  // huge one and fail it too. Without a matching face the rectangle is the value-initialised one.
  const size_t face = clock_face_index(scene);
  if (face >= clocks.faces.size()) return {};
  const ClockFace& f = clocks.faces[face];
  return clock_rect_for(scene, aspect, static_cast<float>(f.width), static_cast<float>(f.height));
}

// localtime_r fills the caller's own struct instead of the C library's shared one, so calls from
// several threads do not overwrite each other's result.
int local_hour_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour;
}

void connect_life(SceneRenderer& renderer, Aquarium& aquarium) {
  LifeHost& host = aquarium.host;
  // A span views the pack's layouts without copying them, so it must be set again if that storage
  // ever moves or is reloaded.
  host.layouts = std::span<const ReefLayout>(renderer.reef.scene.pack.layouts);
  // Runs at each habitat change, long after this function has returned; hence the captured
  // reference to the renderer.
  host.load_habitat = [&renderer](int index) { return load_habitat(renderer.habitat, index); };
  host.clock_rect = [&renderer](int scene, float aspect) { return clock_rect_of(renderer.clocks, scene, aspect); };
  host.local_hour = local_hour_now;
  // Every answered event goes to the status line, which shows it when
  // recognition messages are on.
  host.record_event = [&renderer, &aquarium](const InteractionEvent& e) {
    // The pointer is tested when the event arrives, not when the hook is made, because it stays
    // null until the application sets it.
    if (renderer.interface)
      record_status_event(renderer.interface->status, aquarium.director.debug_input, e.kind, e.time, e.confidence,
                          e.vx, e.vy);
  };
}

void draw_clock_of(SceneRenderer& renderer, int scene, float night, float clock) {
  ClockFrame frame{renderer.target_width, renderer.target_height, scene, night, clock, renderer.clock.options.language};
  draw_clock(renderer.clock, renderer.clocks, renderer.overlay, frame);
}

void draw_interface_overlay(SceneRenderer& renderer, const OverlayDraw& draw) {
  // The overlay's time is the monotonic clock read at each draw, so setting the system's clock
  // does not make it jump.
  const OverlayTarget target{renderer.target_width, renderer.target_height, monotonic_seconds()};
  draw_overlay(renderer.overlay, renderer.glyph_sheets, renderer.interface, draw, target);
}

void connect_hooks(SceneRenderer& renderer, Aquarium& aquarium) {
  RenderHooks& hooks = renderer.reef.hooks;
  hooks.draw_clock_furnishing = [&renderer](int scene, float night, float clock) {
    draw_clock_of(renderer, scene, night, clock);
  };
  hooks.draw_habitat = [&renderer, &aquarium](const HabitatPassInputs& in) {
    // Built anew for each habitat pass and handed to draw_habitat together with the pass inputs.
    HabitatFrameHooks frame;
    frame.clock_rect = [&renderer](int scene, float aspect) { return clock_rect_of(renderer.clocks, scene, aspect); };
    frame.draw_clock_furnishing = [&renderer](int scene, float night, float clock) {
      draw_clock_of(renderer, scene, night, clock);
    };
    frame.draw_overlay = [&renderer](int habitat_number, int animals, std::array<float, 3> tint, float night) {
      // Carries a pointer to the reef renderer's own snapshot, not a copy.
      const OverlayDraw draw{habitat_number, animals, tint, night, &renderer.reef.snapshot};
      draw_interface_overlay(renderer, draw);
    };
    draw_habitat(renderer.habitat, aquarium.habitat, in, frame);
  };
  hooks.draw_overlay = [&renderer](const OverlayDraw& draw) { draw_interface_overlay(renderer, draw); };
  hooks.place_habitat_specimen = [&aquarium](int index, float angle) {
    pose_specimen(aquarium.habitat, index, angle);
  };
  // The overlay's objects go first at shutdown: the clock faces, the glyph
  // sheets, the etch and relief images, then the overlay pipelines, shader
  // and sampler.
  hooks.release_overlay = [&renderer]() {
    release_clock_renderer(renderer.clock);
    release_clock_faces(renderer.clocks);
    release_glyph_sheets(renderer.glyph_sheets);
    release_clock_images(renderer.clocks);
    release_overlay_renderer(renderer.overlay);
  };
  hooks.release_habitat = [&renderer]() {
    // Skipped when loading stopped before the habitat renderer was created; clearing the flag
    // afterwards makes a second call do nothing.
    if (renderer.habitat_created) destroy_habitat_renderer(renderer.habitat);
    renderer.habitat_created = false;
  };
}

}  // namespace

void load_scene_renderer(SceneRenderer& renderer, Aquarium& aquarium, const std::filesystem::path& pack_path,
                         const gpu::Environment& display, bool software_device) {
  // Comes first so that the release hooks are already in place if a later step throws.
  connect_hooks(renderer, aquarium);
  load_pack_objects(pack_path, renderer.reef.scene.pack);
  const std::filesystem::path folder = pack_path.parent_path();
  load_clock_pack(folder, renderer.clocks);
  load_glyph_sheets(folder, renderer.glyph_sheets);
  create_clock_renderer(renderer.clock, display);
  create_overlay_renderer(renderer.overlay, display, software_device);
  create_habitat_renderer(renderer.habitat, folder / "biomes", display, software_device);
  renderer.habitat_created = true;
  // Must follow the pack, clock and habitat loads, whose results the host's callbacks use, and
  // precede start_life, which loads the first scene through them.
  connect_life(renderer, aquarium);
  start_life(aquarium);
  create_scene_pipelines(renderer.reef.scene, display, software_device);
  // Reached only when no step above threw.
  renderer.loaded = true;
}

void render_scene_frame(SceneRenderer& renderer, Aquarium& aquarium, const gpu::Swapchain& targets,
                        bool graded_colour) {
  renderer.reef.natural_colour = !graded_colour;
  // A target without area keeps the last usable size, which also avoids dividing by zero; 1280 by
  // 720 gives an aspect of about 1.78.
  if (targets.width > 0 && targets.height > 0) {
    renderer.target_aspect = static_cast<float>(targets.width) / static_cast<float>(targets.height);
    renderer.target_width = targets.width;
    renderer.target_height = targets.height;
  }
  render_frame(renderer.reef, aquarium, targets);
}

void release_scene_renderer(SceneRenderer& renderer) {
  release(renderer.reef);
  renderer.loaded = false;
}

}  // namespace tidemere
