#pragma once
// How many raster threads the software rasteriser starts. Mesa's llvmpipe
// starts one per usable processor and splits every pass among them; each
// thread adds its own share of set-up and hand-over work to every pass, so on
// a large machine a frame costs more processor time without being drawn any
// sooner at the software path's 15 frames a second. Unless the user chose a
// number (LP_NUM_THREADS), the program asks for at most raster_thread_cap.

namespace tidemere {

inline constexpr int raster_thread_cap = 3;

// The count to ask for on a machine with `processors` usable processors
// when the user's own setting is `user_value` (null when unset); 0 leaves
// the driver's own choice, which already is the processor count there.
int raster_threads_to_request(int processors, const char* user_value);

// Sets LP_NUM_THREADS for this process when raster_threads_to_request asks
// for a count. Must run before the graphics driver starts.
void limit_raster_threads();

}  // namespace tidemere
