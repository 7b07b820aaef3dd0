// The six reef fish, one per fish mesh kind: body profiles (heights above
// and below the body axis and half widths at nine stations from the snout
// to the tail stalk), fins and eyes, in model units. The body axis is
// model-space x with the snout toward +x; the skinning keeps x >= 0.038
// rigid (head) and bends the rest, the tail fin (x <= -0.121) following the
// last joint alone, so every species keeps its snout near 0.08 and its
// tail stalk at -0.118.
#pragma once

#include <array>
#include <cstdint>

namespace tidemere::asset_gen {

enum class FishPattern : uint32_t { Clownfish, BlueTang, MoorishIdol, CleanerWrasse, Chromis, RoyalGramma };

struct MedianFin {
  float base_front = 0;           // x where the fin base starts
  float base_back = 0;            // x where it ends
  std::array<float, 5> height{};  // fin height at five stations along the base
  float rake = 0;                 // x shift of the tallest tip (negative: swept back)
};

struct FishSpecies {
  uint32_t mesh_kind = 0;
  FishPattern pattern = FishPattern::Clownfish;
  float snout_x = 0.08f;
  float stalk_x = -0.118f;
  std::array<float, 9> top{};     // outline above the axis
  std::array<float, 9> bottom{};  // outline below the axis (positive)
  std::array<float, 9> width{};   // half width
  MedianFin dorsal;
  MedianFin anal;
  float caudal_length = 0;
  float caudal_fork = 0;    // > 0 forked (centre shorter), < 0 rounded
  float caudal_spread = 1;  // tip span relative to its length
  float pectoral_x = 0.03f, pectoral_y = -0.01f, pectoral_length = 0.028f, pectoral_width = 0.016f;
  float pelvic_x = 0.02f, pelvic_length = 0.02f;
  float eye_x = 0.058f, eye_y = 0.01f, eye_radius = 0.008f;
  uint32_t iris = 0xffffff;  // iris colour
  uint32_t fin_blend = 1;    // membrane translucency grade 1..3
  float fin_alpha = 0.88f;   // fin material alpha: membrane switch and shadow strength
  // The head: over the first `nose` of the body (0 snout .. 1 stalk) the
  // outline rounds off to the snout tip; `brow` fills the forehead above
  // the axis (a steep brow > 0, a long sloping face < 0); `mouth` moves the
  // snout tip below (< 0) or above the body axis, in model units.
  float nose = 0.1f;
  float brow = 0.0f;
  float mouth = 0.0f;
};

inline constexpr std::array<FishSpecies, 6> fish_species = {{
    {1, FishPattern::Clownfish, 0.082f, -0.118f,
     {0.004f, 0.024f, 0.036f, 0.042f, 0.041f, 0.036f, 0.027f, 0.018f, 0.013f},
     {0.004f, 0.020f, 0.032f, 0.037f, 0.036f, 0.030f, 0.022f, 0.015f, 0.012f},
     {0.003f, 0.016f, 0.022f, 0.024f, 0.022f, 0.018f, 0.012f, 0.008f, 0.005f},
     {0.030f, -0.088f, {0.012f, 0.021f, 0.013f, 0.020f, 0.017f}, -0.010f},
     {-0.035f, -0.092f, {0.008f, 0.019f, 0.021f, 0.017f, 0.010f}, -0.012f},
     0.048f, -0.3f, 1.15f, 0.030f, -0.012f, 0.030f, 0.019f, 0.022f, 0.022f, 0.058f, 0.010f, 0.0088f,
     0xd9731f, 1, 0.9f, 0.16f, 0.25f, -0.002f},
    {30, FishPattern::BlueTang, 0.080f, -0.118f,
     {0.006f, 0.030f, 0.046f, 0.054f, 0.055f, 0.050f, 0.040f, 0.026f, 0.012f},
     {0.006f, 0.028f, 0.042f, 0.050f, 0.050f, 0.045f, 0.034f, 0.022f, 0.011f},
     {0.003f, 0.013f, 0.018f, 0.019f, 0.018f, 0.015f, 0.010f, 0.006f, 0.004f},
     {0.040f, -0.106f, {0.008f, 0.014f, 0.016f, 0.017f, 0.013f}, -0.008f},
     {0.000f, -0.106f, {0.008f, 0.014f, 0.015f, 0.015f, 0.011f}, -0.008f},
     0.050f, 0.28f, 1.6f, 0.026f, -0.014f, 0.032f, 0.017f, 0.018f, 0.018f, 0.058f, 0.014f, 0.0085f,
     0x2d3a8c, 3, 0.86f, 0.13f, 0.55f, -0.006f},
    {31, FishPattern::MoorishIdol, 0.094f, -0.118f,
     {0.004f, 0.010f, 0.040f, 0.066f, 0.070f, 0.060f, 0.042f, 0.022f, 0.010f},
     {0.003f, 0.008f, 0.030f, 0.052f, 0.058f, 0.052f, 0.038f, 0.020f, 0.009f},
     {0.002f, 0.006f, 0.012f, 0.016f, 0.016f, 0.013f, 0.009f, 0.005f, 0.003f},
     {0.030f, -0.092f, {0.150f, 0.060f, 0.022f, 0.015f, 0.010f}, -0.150f},
     {-0.008f, -0.092f, {0.046f, 0.036f, 0.020f, 0.012f, 0.008f}, -0.040f},
     0.040f, 0.12f, 1.25f, 0.030f, -0.018f, 0.026f, 0.016f, 0.024f, 0.020f, 0.050f, 0.020f, 0.0075f,
     0xe8d48a, 2, 0.9f, 0.05f, -0.35f, -0.003f},
    {32, FishPattern::CleanerWrasse, 0.084f, -0.118f,
     {0.003f, 0.012f, 0.018f, 0.020f, 0.020f, 0.019f, 0.016f, 0.012f, 0.009f},
     {0.003f, 0.010f, 0.016f, 0.018f, 0.018f, 0.017f, 0.014f, 0.011f, 0.008f},
     {0.003f, 0.010f, 0.014f, 0.015f, 0.014f, 0.012f, 0.010f, 0.007f, 0.005f},
     {0.020f, -0.102f, {0.006f, 0.008f, 0.009f, 0.009f, 0.008f}, -0.005f},
     {-0.030f, -0.102f, {0.006f, 0.008f, 0.008f, 0.008f, 0.007f}, -0.005f},
     0.038f, -0.15f, 1.3f, 0.040f, -0.006f, 0.022f, 0.012f, 0.028f, 0.014f, 0.064f, 0.005f, 0.0062f,
     0xb7d9ff, 3, 0.86f, 0.07f, -0.2f, 0.0f},
    {33, FishPattern::Chromis, 0.080f, -0.118f,
     {0.004f, 0.020f, 0.032f, 0.037f, 0.036f, 0.031f, 0.023f, 0.015f, 0.010f},
     {0.004f, 0.018f, 0.028f, 0.033f, 0.032f, 0.027f, 0.019f, 0.013f, 0.009f},
     {0.003f, 0.013f, 0.017f, 0.018f, 0.017f, 0.014f, 0.010f, 0.007f, 0.004f},
     {0.030f, -0.092f, {0.010f, 0.018f, 0.016f, 0.016f, 0.020f}, -0.012f},
     {-0.025f, -0.094f, {0.010f, 0.018f, 0.017f, 0.016f, 0.012f}, -0.012f},
     0.056f, 0.75f, 1.8f, 0.030f, -0.010f, 0.028f, 0.015f, 0.024f, 0.020f, 0.057f, 0.011f, 0.0095f,
     0x8fe6ff, 2, 0.84f, 0.15f, 0.35f, -0.001f},
    {34, FishPattern::RoyalGramma, 0.082f, -0.118f,
     {0.004f, 0.018f, 0.026f, 0.030f, 0.030f, 0.027f, 0.022f, 0.015f, 0.011f},
     {0.004f, 0.015f, 0.024f, 0.028f, 0.028f, 0.025f, 0.019f, 0.014f, 0.010f},
     {0.003f, 0.013f, 0.017f, 0.018f, 0.017f, 0.014f, 0.011f, 0.007f, 0.005f},
     {0.025f, -0.102f, {0.008f, 0.012f, 0.013f, 0.016f, 0.020f}, -0.012f},
     {-0.030f, -0.100f, {0.010f, 0.016f, 0.018f, 0.018f, 0.015f}, -0.010f},
     0.044f, 0.3f, 1.4f, 0.032f, -0.008f, 0.028f, 0.015f, 0.026f, 0.030f, 0.060f, 0.008f, 0.0080f,
     0xf0c04a, 3, 0.88f, 0.11f, 0.1f, 0.001f},
}};

}  // namespace tidemere::asset_gen
