// The Direct3D 11 half of the display on Windows: the device, its immediate
// context and the swap chain of the main window along the render paths
//   "hardware/flip", "hardware/discard", "warp/flip", "warp/discard"
// (a window), or "hardware/offscreen", "warp/offscreen" (none), and the
// frame targets on the swap chain's back buffer. init_display (display.h)
// tries these first and takes the OpenGL paths when none gives a device
// whose shader compiler accepts every program.
#pragma once

#include <string>

#include "app/display.h"

namespace tidemere {

// First compiles every program linked into the executable with the
// system's HLSL compiler; when it refuses one, no Direct3D path is tried
// (each row appends " <name>=shader compiler" to diagnostic and the
// compiler's text goes to the gpu layer's log and the debugger output).
// Then tries the Direct3D 11 paths in order (only the WARP rows with warp).
// On success the display holds the device, the render path, the sample
// count (4 only off WARP when both frame formats take four samples), the
// adapter name, and the gpu layer set up on the device. Each failed path
// appends " <name>=0x<code>" (or a short reason) to diagnostic. Throws the
// errors of the steps after creation ("DXGI device", "GPU adapter", "swap
// chain factory", "window-managed fullscreen").
bool init_d3d11_display(const DisplayRequest& request, DisplayDevice& display, std::string& diagnostic);

// Swap-chain targets: resizes the buffers to the render size and builds the
// colour (multisampled when sample_count > 1), resolve and depth views on
// the back buffer. Errors: "resize window", "swap texture", "resolve
// target", "multisampled color", "color target", "depth texture", "depth
// target".
void rebuild_swap_chain_targets(DisplayDevice& display, int render_width, int render_height);

// Presents with vertical sync (Error "present frame" on failure).
void present_swap_chain(DisplayDevice& display);

// Releases the swap chain, context and device (the gpu layer is already down).
void release_d3d11_device(DisplayDevice& display);

}  // namespace tidemere
