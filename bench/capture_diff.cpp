// How far two captures of the same frame lie apart, channel by channel:
//
//   build/bench/capture_diff BEFORE.png AFTER.png
//
// prints one line "mean R G B  max M  over2 N  worst X Y": the mean absolute
// difference of each colour channel in 1/255 steps, the largest difference
// of any channel, how many pixels differ by more than 2 in some channel and
// where the largest difference lies (to crop and look at). Exits 1 when an
// image cannot be read or the sizes differ. bench/compare_captures.sh runs
// it over every scene by day and night.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tools/pose_probe/image_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: capture_diff BEFORE.png AFTER.png\n");
    return 1;
  }
  try {
    const tidemere::BgraImage a = tidemere::read_image_file(argv[1]);
    const tidemere::BgraImage b = tidemere::read_image_file(argv[2]);
    if (a.width != b.width || a.height != b.height) {
      std::fprintf(stderr, "capture_diff: the images differ in size (%dx%d, %dx%d)\n", a.width, a.height,
                   b.width, b.height);
      return 1;
    }
    double sum[3] = {0, 0, 0};
    int largest = 0, worst_x = 0, worst_y = 0;
    long over2 = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const size_t at = (static_cast<size_t>(y) * a.width + x) * 4;
        int pixel_largest = 0;
        for (int c = 0; c < 3; ++c) {  // BGRA rows: channel 2 is red
          const int d = std::abs(int(a.pixels[at + c]) - int(b.pixels[at + c]));
          sum[2 - c] += d;
          pixel_largest = std::max(pixel_largest, d);
        }
        if (pixel_largest > 2) ++over2;
        if (pixel_largest > largest) {
          largest = pixel_largest;
          worst_x = x;
          worst_y = y;
        }
      }
    const double count = static_cast<double>(a.width) * a.height;
    std::printf("mean %.4f %.4f %.4f  max %d  over2 %ld  worst %d %d\n", sum[0] / count, sum[1] / count,
                sum[2] / count, largest, over2, worst_x, worst_y);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "capture_diff: %s\n", e.what());
    return 1;
  }
  return 0;
}
