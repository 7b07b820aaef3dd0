// The frame loop: pumps the window's events and either sleeps (for input,
// an idle interval or the next frame's deadline) or produces a frame:
// advance the world, render, capture and trace, present, measure. Scripted
// runs replace real time by fixed 1/60-second ticks so their output is
// reproducible.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tidemere {

struct TankApp;

// The frame rate the loop paces at: the limit, held to 15 frames per second
// on the software rasteriser.
int pacing_rate(int fps_limit, bool software_rasteriser);

// The next frame's deadline after a frame produced at `now`: one interval
// later, but never in the past (a late frame causes no catch-up frames).
double next_frame_deadline(double previous_deadline, double now, int rate);

// ScriptedTicks a record run advances per presented frame (none before the
// first one): 2 at 30 frames per second, 1 at 60.
int ticks_per_recorded_frame(int fps_limit, int frames_presented);

// Ticks of the warm-up of capture and record runs: round(seconds x 60).
int warm_up_ticks(double start_seconds);

// Whether the camera and microphone workers may run on this pass.
struct SensingPermission {
  bool allowed = false;  // interaction may use the devices at all
  bool camera = false;
  bool microphone = false;
};

// Devices run only in runs that keep settings (or benchmarks that measure
// them), never in a preview, and not while the aquarium is paused, minimized,
// locked, suspended or dark. A screen saver uses a device only once its
// setting has been saved on.
SensingPermission sensing_permission(const TankApp& app);

// Read positions of the scripted inputs, shared by the warm-up and the
// record run.
struct ScriptedTicks {
  int32_t tick = 0;
  size_t light_index = 0;
  size_t key_light_index = 0;
  size_t replay_index = 0;
};

// One fixed 1/60-second step of a scripted run: the scripted clock, the
// replayed events due by then, the --light-at toggles and --key-light-at presses of this tick, then the
// simulation step.
void scripted_tick(TankApp& app, ScriptedTicks& state);

// The ticks of --time before the first frame of capture and record runs,
// with the --click delivered before tick 45.
void warm_up(TankApp& app, ScriptedTicks& state);

// What the window title shows that changes without an event: the scene (a
// scene change taking effect, the rotation) and the light (the "Auto"
// re-check, the "Random" timer).
struct TitleWatch {
  int scene = -1;
  bool night = false;
};
TitleWatch title_watch(const TankApp& app);

// Recomposes the title when the scene or the light has changed since
// `shown`, which then records what the title shows.
void refresh_changed_title(TankApp& app, TitleWatch& shown);

// Runs until the window closes, a scripted run is complete or the benchmark
// ends. Errors are thrown to the caller.
void run_frame_loop(TankApp& app);

// Start-up step of the display: device, frame targets, the aquarium scene.
void init_display_and_scene(TankApp& app, const std::filesystem::path& pack_path);
void release_display_and_scene(TankApp& app);
bool display_is_software(const TankApp& app);

// A click in the aquarium at client pixel (x, y).
void aquarium_tap(TankApp& app, int x, int y);

}  // namespace tidemere
