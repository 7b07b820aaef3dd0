/*
 * Reads microphone samples, feeds them in blocks to one OnsetDetector and posts a result for each
 * block to the worker. The primary path runs until the generation ends or the path gives up; only
 * then, and only if the generation is still alive, does the fallback path take over. Both share
 * the detector, so its noise floor carries over from one to the other.
 */
#include "sensing/microphone_body.h"

#include <algorithm>
#include <vector>

#include "platform/audio_capture.h"
#include "sensing/onset_detector.h"

namespace tidemere {
namespace {

constexpr size_t primary_block = 160;   // 10 ms
constexpr size_t fallback_block = 320;  // 20 ms

// Detects and posts every whole block of `pending`, keeping the remainder.
void post_blocks(SensorWorker& worker, int32_t generation, OnsetDetector& detector, std::vector<int16_t>& pending,
                 size_t block, uint8_t flag) {
  // `block` must not be zero, or the loop would not advance. With 400 samples and a block of 160,
  // two blocks are posted and 80 samples wait for the next read.
  size_t at = 0;
  for (; pending.size() - at >= block; at += block) {
    InteractionEvent event;
    event.kind = detect(detector, pending.data() + at, static_cast<int>(block));
    if (event.kind != 0) event.time = steady_seconds();
    worker.post(generation, event, detector.block_peak, flag, 0);
  }
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
}

// The primary path until the generation ends (true) or the path gives up.
bool capture_primary(SensorWorker& worker, int32_t generation, OnsetDetector& detector) {
  std::unique_ptr<AudioInput> input = open_primary_audio([&] { return worker.alive(generation); });
  if (!input) return false;
  std::vector<int16_t> pending;
  double last_data = steady_seconds();
  while (worker.alive(generation)) {
    const size_t before = pending.size();
    if (!input->read(pending, microphone_wait_ms)) return false;
    const double now = steady_seconds();
    if (pending.size() != before) last_data = now;
    // The clock starts at opening, so a device that opens but delivers nothing is given up too.
    // Quiet samples still count as data.
    if (now - last_data > primary_silence_seconds) return false;
    post_blocks(worker, generation, detector, pending, primary_block, 1);
  }
  return true;
}

void capture_fallback(SensorWorker& worker, int32_t generation, OnsetDetector& detector) {
  std::unique_ptr<AudioInput> input = open_fallback_audio();
  std::vector<int16_t> pending;
  double last_data = steady_seconds();
  while (worker.alive(generation)) {
    const size_t before = pending.size();
    input->read(pending, microphone_wait_ms);
    const double now = steady_seconds();
    if (pending.size() != before) last_data = now;
    if (now - last_data > fallback_stall_seconds) fail("microphone stalled");
    // Blocks of up to 20 ms, as the device hands them over.
    while (!pending.empty()) {
      // The chunk is exactly one block long, so post_blocks leaves no remainder: 400 samples go
      // out as 320 and 80. The detector keeps a partly filled frame between calls, so short blocks
      // lose nothing.
      const size_t n = std::min(pending.size(), fallback_block);
      std::vector<int16_t> chunk(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
      post_blocks(worker, generation, detector, chunk, n, 0);
    }
  }
}

}  // namespace

void microphone_body(SensorWorker& worker, int32_t generation, const std::string&) {
  if (microphone_access_denied()) {
    worker.set_status(generation, sensor_status::access_denied);
    return;
  }
  OnsetDetector detector;
  try {
    if (capture_primary(worker, generation, detector)) return;
    // A false result can also mean that the generation ended during opening, in which case the
    // fallback must not start.
    if (!worker.alive(generation)) return;
    capture_fallback(worker, generation, detector);
  } catch (const AudioError& error) {
    worker.set_status(generation, error.access_denied ? sensor_status::access_denied : sensor_status::unavailable);
  }
}

}  // namespace tidemere
