// The microphone body of the microphone worker: the default recording device
// as 16 kHz mono, every block run through the clap and knock detector and
// posted with its level, on the primary path first and the fallback after.
#pragma once

#include <cstdint>
#include <string>

#include "sensing/sensor_worker.h"

namespace tidemere {

inline constexpr int microphone_wait_ms = 80;           // how soon a switch-off is noticed
inline constexpr double primary_silence_seconds = 2.5;  // then the fallback is tried
inline constexpr double fallback_stall_seconds = 3.0;   // then "microphone stalled"

void microphone_body(SensorWorker& worker, int32_t generation, const std::string& parameter);

}  // namespace tidemere
