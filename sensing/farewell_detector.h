// The farewell wave seen in the whole frame: repeated left-right strokes of
// motion in a coarse grid of green values, found by comparing each grid
// point's change with the change of its neighbours shifted left, right, up
// and down (where the moving edge went). Pure code over BGRA frames.
#pragma once
#include <array>
#include <cstdint>

namespace tidemere {

constexpr int farewell_grid = 64;

struct FarewellSample {
  float h = 0, v = 0;
  double time = -10;  // -10: empty
};

struct FarewellDetector {
  std::array<uint8_t, farewell_grid * farewell_grid> previous{};
  bool has_previous = false;
  std::array<FarewellSample, 16> ring{};
  int ring_index = 0;  // slot written next (= oldest)
  double farewell_time = -10;
  float farewell_confidence = 0;
};

void reset_farewell(FarewellDetector& detector);

// The horizontal and vertical motion (each -1..1) between two grids.
struct GridMotion {
  float h = 0, v = 0;
};
GridMotion grid_motion(const uint8_t* previous, const uint8_t* current);

// Samples the frame, stores the motion sample and looks for a farewell;
// returns true when this frame set the farewell time.
bool update_farewell(FarewellDetector& detector, const uint8_t* bgra, int pitch, int width, int height, double t);

}  // namespace tidemere
