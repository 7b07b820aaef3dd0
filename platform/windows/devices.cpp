// The camera on Windows. Media Foundation capture is not part of this build
// yet: the camera reports itself unavailable, which the panel shows as
// "Device unavailable", and the aquarium runs on without it.
#include "platform/camera_source.h"

namespace tidemere {

std::unique_ptr<CameraSource> open_camera(const std::string&) {
  throw CameraError("no camera capture in this build", false);
}

}  // namespace tidemere
