/*
 * Ranks capture devices by name and formats by a weighted distance.
 */
#include <cmath>

#include "platform/camera_source.h"

namespace tidemere {

int choose_camera_device(const std::vector<std::string>& names) {
  if (names.empty()) return -1;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    const bool special = n.find(" IR") != std::string::npos || n.find("Infrared") != std::string::npos ||
                         n.find("Depth") != std::string::npos;
    if (!special) return static_cast<int>(i);
  }
  return 0;
}

double camera_format_score(int width, int height, double fps) {
  // 640 x 480 at 30 scores 84 + 320 + 54 = 458; 320 x 240 at 5 scores 1021, so the penalty
  // outweighs moderate size differences.
  return 0.35 * std::fabs(height - 240.0) + std::fabs(width - 320.0) + 3.0 * std::fabs(fps - 12.0) +
         (fps < 7 ? 1000.0 : 0.0);
}

}  // namespace tidemere
