// The camera as the sensing side sees it: a source of the newest captured
// frame as top-down BGRA rows. Each platform opens its own device behind
// open_camera (V4L2 through libv4l2 on Linux, Media Foundation on Windows);
// tests hand the camera body a source of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"

namespace tidemere {

struct CameraFrame {
  const uint8_t* pixels = nullptr;  // the top row; valid until the next take_frame
  int32_t pitch = 0;                // bytes from one row to the next
  int32_t width = 0;
  int32_t height = 0;
  double arrival = 0;  // steady-clock seconds the frame arrived
};

class CameraSource {
 public:
  virtual ~CameraSource() = default;
  // The newest frame that arrived since the last call, if any (older ones
  // are dropped). Throws CameraError when the device fails or goes away.
  virtual bool take_frame(CameraFrame& frame) = 0;
};

// A device failure; `access_denied` marks a refusal of access.
class CameraError : public Error {
 public:
  CameraError(const std::string& message, bool access_denied) : Error(message), access_denied(access_denied) {}
  bool access_denied;
};

// ---- Choosing a device and a format (the same rules on every platform) ----

// The device to open among capture devices listed by name: the first whose
// name names none of " IR", "Infrared", "Depth", else the first one; -1 for
// an empty list.
int choose_camera_device(const std::vector<std::string>& names);

// How far a capture format is from the one the recognisers want (near
// 320 x 240 at 12 frames per second, never below 7): lower is better.
// A format without a frame rate is scored as 30 frames per second.
double camera_format_score(int width, int height, double frames_per_second);

// Largest frame side a device may report.
inline constexpr int camera_max_side = 8192;

// Opens the default capture device. `device_folder` is where the platform
// looks for device nodes (Linux: "/dev"); the Windows backend ignores it.
std::unique_ptr<CameraSource> open_camera(const std::string& device_folder = "/dev");

}  // namespace tidemere
