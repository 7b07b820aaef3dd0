// Frame composition of the reef scenes: the per-frame entry, the scene
// cross-fade snapshot, the main pass with water, floor, reef, fish, plume
// and blended fins, the uniform values of every object and surface, and the
// close-up specimen used by still captures.
//
// Wiring, for the owner of the renderer: after gpu::setup and
// load_pack_objects(path, renderer.scene.pack) (and the other packs and the
// first load_scene), create_scene_pipelines(renderer.scene, environment,
// software) makes the reef objects; each frame render_frame(renderer,
// aquarium, targets) draws and commits; release(renderer) at shutdown.
// The clock furnishing, the overlay and the habitat scenes are drawn by
// other renderers through RenderHooks, inside the pass this one begins.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "gpu/gpu.h"
#include "life/aquarium.h"
#include "life/fish.h"
#include "render/camera.h"
#include "render/gpu_scene.h"
#include "render/uniforms.h"

namespace tidemere {

// The object class a block and a surface are drawn with.
inline constexpr int reef_module_class = 0;
inline constexpr int fish_class = 1;
inline constexpr int floor_tile_class = 3;

// The previous scene, frozen at a scene change and faded out over two seconds.
struct Snapshot {
  gpu::Image image;  // single-sampled colour
  gpu::View view;    // texture view of image; id 0 = no snapshot
  float opacity = 0;
  float aspect = 1;
  bool capturing = false;  // a snapshot is being drawn: the overlay stays out
};

// What the overlay draws from, refreshed before every frame.
struct OverlayState {
  int habitat_shown = 0;     // 7 while rotating, else the habitat of the (pending) scene
  int population_class = 0;  // 0 up to 6 animals, 1 up to 18, 2 above
  int lighting_mode = 0;
  bool camera = false;
  bool microphone = false;
  int language = 0;
  bool debug_input = false;
  bool gesture_mode = false;
};

// Everything a habitat scene needs from the reef renderer to draw itself;
// the habitat renderer begins and ends the pass.
struct HabitatPassInputs {
  const gpu::Pass* pass = nullptr;
  int scene = 6;
  float clock = 0;
  float night = 0;
  bool graded = true;
  gpu::View shadow_attachment;  // fish shadow target A
  gpu::View shadow_texture;
  gpu::View shadow_depth;
  // Where a renderer that can filters the map once per frame (fish shadow
  // target B); without it the models filter the map as they read it.
  gpu::View filtered_shadow_attachment;
  gpu::View filtered_shadow_texture;
  gpu::View caustics;           // bed irradiance (texture 3 before version 15)
  bool refresh_shadow = true;
};

// The overlay's draw inside the main pass.
struct OverlayDraw {
  int habitat_number = 0;  // 0 in reef scenes
  int population = 0;
  std::array<float, 3> tint{0.0f, 0.46f, 0.82f};
  float night = 0;
  const Snapshot* snapshot = nullptr;
};

// Call sites of the other renderers; an empty function draws nothing.
struct RenderHooks {
  std::function<void(int scene, float night, float clock)> draw_clock_furnishing;
  std::function<void(const OverlayDraw&)> draw_overlay;
  std::function<void(const HabitatPassInputs&)> draw_habitat;
  std::function<void(int index, float angle)> place_habitat_specimen;
  std::function<void()> release_overlay;
  std::function<void()> release_habitat;
};

struct ReefRenderer {
  GpuScene scene;
  Snapshot snapshot;
  OverlayState overlay;
  bool natural_colour = false;  // --neutral: no colour grading
  RenderHooks hooks;
};

// ---- Uniform values ---------------------------------------------------------

// scale(size) x rotation x(bank) x rotation z(pitch) x rotation y(yaw) x translation.
Mat4 fish_model_matrix(const Fish& fish);
// The three chained body joints of a bending fish.
std::array<Mat4, 3> fish_spine(const BodyBend& bend);
ObjectFrame fish_object_frame(const Fish& fish, const Mat4& vp, float clock);

// The sideways push of fish swimming through a kind-19 module (x, z).
std::array<float, 2> module_push(const ReefModule& module, std::span<const Fish> fish);
ObjectFrame module_object_frame(const ReefModule& module, uint32_t kind, std::span<const Fish> fish,
                                const Mat4& vp, float clock);
ObjectFrame floor_tile_frame(const Mat4& model, const PackVersion& version, const Mat4& vp, float clock);
// Model matrices of the floor: one identity tile before version 9, else a
// mosaic of 0.3-unit tiles, every other one turned half way round: 6 x 4
// tiles (x -0.9..0.9, z -0.6..0.6) up to 16:9, and wider on wider views so
// the sand at the sides never shows the bare bed (up to widest_floor_aspect).
std::vector<Mat4> floor_tile_models(const PackVersion& version, float aspect);
// The widest view the floor mosaic covers: the widest target the program
// makes (3840 x 180).
inline constexpr float widest_floor_aspect = 3840.0f / 180.0f;

int shading_mode(const DrawBatch& batch, int object_class, const PackVersion& version);
// surface_options z: 1 when floor tiles are fully covered (version 10 on).
int coverage_flag(const PackVersion& version);
std::array<float, 4> surface_grading(const DrawBatch& batch, int object_class, const PackVersion& version,
                                     bool natural_colour);
SurfaceFrame surface_frame(const DrawBatch& batch, int object_class, std::array<float, 3> tint,
                           const PackVersion& version, bool natural_colour, const FrameView& view);

// ---- Frame ------------------------------------------------------------------

struct Extent {
  int width = 0;
  int height = 0;
};
// At most about 1920 x 1080 worth of pixels, keeping the aspect.
Extent snapshot_extent(int width, int height);
// Opacity of the snapshot for the fade timer: 1 right after a capture, 0 after 2 s.
float snapshot_opacity(double fade_timer);

// One fish block per fish in array order, with the pass's view-projection.
std::vector<ObjectFrame> fish_object_frames(std::span<const Fish> fish, const Mat4& vp, float clock);

// A blended fish batch waiting for the back-to-front pass.
struct BlendedDraw {
  uint32_t batch = 0;
  int fish = 0;
  float depth = 0;  // distance along the view direction
};
// Farthest first; equal depths keep their order.
void sort_back_to_front(std::vector<BlendedDraw>& draws);
// Whether a fish is drawn with a batch: fish kinds only, by mesh kind.
bool fish_uses_batch(const Fish& fish, const DrawBatch& batch);
// Every blended batch of every fish, keyed by the distance of the batch
// centre along the view direction and sorted back to front.
std::vector<BlendedDraw> blended_fish_draws(std::span<const Fish> fish, const std::vector<DrawBatch>& batches,
                                            const std::vector<uint32_t>& order,
                                            const std::vector<BatchCentre>& centres);

OverlayState overlay_state(const Aquarium& aquarium);

void render_frame(ReefRenderer& renderer, Aquarium& aquarium, const gpu::Swapchain& target);
void capture_snapshot(ReefRenderer& renderer, Aquarium& aquarium, const gpu::Swapchain& target);
void draw_scene(ReefRenderer& renderer, Aquarium& aquarium, const gpu::Pass& pass);
// How an opaque batch is drawn: in one go, or (layered, see
// ReefPipelines::layered_opaque) its depth, then its colour; or the light
// terms of a still surface (StillTerms).
enum class OpaqueLayer { single, depth, colour, terms };
// Applies the pipeline only when it changes; `applied` tracks the pass's last.
// `still`, the draw's number among the still surfaces, shades its colour
// from the still terms (0: as usual) and numbers the terms it paints.
void draw_batch(ReefRenderer& renderer, int layout, uint32_t batch, const ObjectFrame& block,
                int object_class, std::array<float, 3> tint, const FrameView& view, gpu::Pipeline& applied,
                OpaqueLayer layer = OpaqueLayer::single, uint32_t still = 0);

// Replaces the school by one fish posed in front of the camera (index 0..5),
// or empties it (-1). Throws "Invalid reef specimen for capture" otherwise.
void place_reef_specimen(std::vector<Fish>& fish, int index, float angle);
void place_specimen(ReefRenderer& renderer, Aquarium& aquarium, int index, float angle);

// Destroys the snapshot, the other renderers' objects and the whole scene in
// the shutdown order, then shuts the graphics layer down.
void release(ReefRenderer& renderer);

}  // namespace tidemere
