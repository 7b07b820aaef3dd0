// The program's icon: a small tank with a fish, drawn at any size. The
// window shows it (its _NET_WM_ICON) and the icon generator writes the same
// art as the desktop entry's PNG files.
#pragma once

#include <cstdint>
#include <vector>

namespace tidemere {

// size x size pixels, rows from the top, each 0xAARRGGBB (straight alpha).
std::vector<uint32_t> window_icon_pixels(int size);

// The sizes the window offers its window manager.
inline constexpr int window_icon_sizes[] = {16, 24, 32, 48, 64, 128};

}  // namespace tidemere
