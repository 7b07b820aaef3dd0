// A sensor worker: one background thread that runs a device body (camera or
// microphone) for one generation at a time and publishes a single latest
// value, never a queue. The main thread touches it only through configure,
// read and shutdown; the body only through alive, wait, post and set_status.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "sensing/interaction_event.h"

namespace tidemere {

// Events older than this are not handed out: stale input must not act.
inline constexpr double event_freshness_seconds = 0.65;

// Steady-clock seconds, the time base of every sensing timestamp.
double steady_seconds();

class SensorWorker;

// Runs one generation of a device; returns when it ends or fails. An
// exception that escapes it sets status 4.
using SensorBody = void (*)(SensorWorker& worker, int32_t generation, const std::string& parameter);

class SensorWorker {
 public:
  SensorWorker() = default;
  ~SensorWorker();
  SensorWorker(const SensorWorker&) = delete;
  SensorWorker& operator=(const SensorWorker&) = delete;

  // Frame loop, every pass. Acts only when `enabled` changes, or when an
  // enabled worker gets another body (a changed parameter alone does not
  // act): a new generation, a fresh slot (status 1 or 0), the thread started
  // on first enable. Does nothing after shutdown.
  void configure(bool enabled, SensorBody body, const std::string& parameter);

  // The slot, after which the stored event and level are cleared (status,
  // count, flag and presence stay). An event older than 0.65 s at `now` is
  // handed out as the neutral event.
  SensorSnapshot read(double now);
  SensorSnapshot read() { return read(steady_seconds()); }

  // Program exit: ends the generation and joins the thread.
  void shutdown();

  // ---- Body side ----
  bool alive(int32_t generation);
  // Sleeps up to `milliseconds`; true (go on) only when the generation is
  // still alive after the full time.
  bool wait(int32_t generation, int milliseconds);
  // One processed frame or block. Ignored unless the generation is alive.
  void post(int32_t generation, const InteractionEvent& event, float level, uint8_t flag, int32_t presence);
  // Ignored unless alive; any status but 2 also clears the stored event.
  void set_status(int32_t generation, int32_t status);

  // CPU seconds the worker thread has used so far (0 without a thread).
  double thread_cpu_seconds();
  bool has_thread();

 private:
  void thread_loop();
  bool alive_locked(int32_t generation) const { return enabled_ && generation == generation_; }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool enabled_ = false;
  bool stop_ = false;
  int32_t generation_ = 0;
  std::thread thread_;
  SensorBody body_ = nullptr;
  std::string parameter_;
  SensorSnapshot slot_;
};

}  // namespace tidemere
