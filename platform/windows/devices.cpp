// Camera and microphone on Windows. The capture engines (Media Foundation,
// the shared-mode audio engine and waveIn) are not part of this build yet:
// the devices report themselves unavailable, which the panel shows as
// "Device unavailable", and the aquarium runs on without them.
#include "platform/audio_capture.h"
#include "platform/camera_source.h"

namespace tidemere {

bool microphone_access_denied() { return false; }

std::unique_ptr<AudioInput> open_primary_audio(const std::function<bool()>&) { return nullptr; }

std::unique_ptr<AudioInput> open_fallback_audio() {
  throw AudioError("no microphone capture in this build", false);
}

std::unique_ptr<CameraSource> open_camera(const std::string&) {
  throw CameraError("no camera capture in this build", false);
}

}  // namespace tidemere
