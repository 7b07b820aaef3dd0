// The microphone as the sensing side sees it: 16 kHz mono signed 16-bit
// samples from the default recording device. Each platform has a primary
// path (Linux: PulseAudio; Windows: the shared-mode audio engine) and a
// fallback for machines where the primary one does not answer (Linux: the
// ALSA "default" device; Windows: waveIn).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"

namespace tidemere {

inline constexpr int audio_rate = 16000;

class AudioInput {
 public:
  virtual ~AudioInput() = default;
  // Waits up to `timeout_ms` for sound and appends what arrived to `out`.
  // False when the stream has failed (the primary path then gives up;
  // the fallback throws its fixed error instead).
  virtual bool read(std::vector<int16_t>& out, int timeout_ms) = 0;
};

// A device that cannot be opened; `access_denied` marks a refusal.
class AudioError : public Error {
 public:
  AudioError(const std::string& message, bool access_denied) : Error(message), access_denied(access_denied) {}
  bool access_denied;
};

// The system's privacy setting for microphones denies this program access.
bool microphone_access_denied();

// The primary path; nullptr when it cannot be set up (no server answers,
// no default source, ...) or when `keep_going` turns false while it waits
// for the server. Throws AudioError only for a refusal of access.
std::unique_ptr<AudioInput> open_primary_audio(const std::function<bool()>& keep_going);

// The fallback path. Throws AudioError when the device cannot be opened,
// Error "microphone buffers" or "microphone start" when it opens but does
// not start; its read throws "microphone disconnected" when the device goes.
std::unique_ptr<AudioInput> open_fallback_audio();

}  // namespace tidemere
