/*
 * Runs a device body on a background thread and passes its latest result to the reader through one
 * slot under a mutex. Each accepted configure raises the generation number; the body carries the
 * number it was started with, so whatever a superseded body still posts is ignored. The thread
 * sleeps between generations and ends only after shutdown.
 */
#include "sensing/sensor_worker.h"

#include <chrono>

#include "platform/thread_clock.h"

namespace tidemere {

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

SensorWorker::~SensorWorker() { shutdown(); }

void SensorWorker::configure(bool enabled, SensorBody body, const std::string& parameter) {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    if (enabled == enabled_ && (!enabled || body == body_)) return;
    body_ = body;
    parameter_ = parameter;
    enabled_ = enabled;
    // This alone ends a running body: its alive and wait calls turn false, and the notify below
    // cuts its sleep short.
    ++generation_;
    slot_ = SensorSnapshot{};
    slot_.status = enabled ? sensor_status::connecting : sensor_status::off;
    if (enabled && !thread_.joinable()) thread_ = std::thread([this] { thread_loop(); });
  }
  wake_.notify_all();
}

SensorSnapshot SensorWorker::read(double now) {
  std::lock_guard lock(mutex_);
  SensorSnapshot copy = slot_;
  // Cleared even when the copy turns out stale, so an event is handed out at most once.
  slot_.event = neutral_event;
  slot_.level = 0;
  if (copy.event.kind != 0 && now - copy.event.time > event_freshness_seconds) copy.event = neutral_event;
  return copy;
}

void SensorWorker::shutdown() {
  std::thread ending;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    enabled_ = false;
    stop_ = true;
    // The handle is moved out under the lock but joined after it is released, since the thread
    // needs the mutex to see stop_ and finish.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) ending = std::move(thread_);
  }
  wake_.notify_all();
  if (ending.joinable()) ending.join();
}

bool SensorWorker::alive(int32_t generation) {
  std::lock_guard lock(mutex_);
  return alive_locked(generation);
}

bool SensorWorker::wait(int32_t generation, int milliseconds) {
  std::unique_lock lock(mutex_);
  // The predicate makes a spurious wake-up go on sleeping, while a change of generation returns
  // early.
  wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return !alive_locked(generation); });
  return alive_locked(generation);
}

void SensorWorker::post(int32_t generation, const InteractionEvent& event, float level, uint8_t flag,
                        int32_t presence) {
  std::lock_guard lock(mutex_);
  if (!alive_locked(generation)) return;
  slot_.flag = flag;
  slot_.presence = presence;
  // Keeps the loudest level since the last read, so a short peak between two reads is not lost.
  if (level > slot_.level) slot_.level = level;
  ++slot_.count;
  slot_.status = sensor_status::running;
  // A motion target vanishes with the first frame that has none; other
  // events wait to be read.
  if (event.kind != 0 || slot_.event.kind == 11) slot_.event = event;
}

void SensorWorker::set_status(int32_t generation, int32_t status) {
  std::lock_guard lock(mutex_);
  if (!alive_locked(generation)) return;
  slot_.status = status;
  if (status != sensor_status::running) slot_.event = neutral_event;
}

double SensorWorker::thread_cpu_seconds() {
  std::lock_guard lock(mutex_);
  return thread_.joinable() ? tidemere::thread_cpu_seconds(thread_) : 0;
}

bool SensorWorker::has_thread() {
  std::lock_guard lock(mutex_);
  return thread_.joinable();
}

void SensorWorker::thread_loop() {
  std::unique_lock lock(mutex_);
  // Differs from the current generation, so the first pass does not wait for another configure.
  int32_t last_run = generation_ - 1;
  for (;;) {
    // Each generation runs once: a body that returns or throws is not restarted until configure
    // makes a new one.
    wake_.wait(lock, [&] { return stop_ || (enabled_ && generation_ != last_run); });
    if (stop_) return;
    const int32_t generation = generation_;
    last_run = generation;
    // Copied under the lock, because configure may replace both while the body runs unlocked.
    const SensorBody body = body_;
    const std::string parameter = parameter_;
    lock.unlock();
    try {
      if (body) body(*this, generation, parameter);
    } catch (...) {
      // Has no effect if the generation was replaced meanwhile, so a late failure cannot mark the
      // new one unavailable.
      set_status(generation, sensor_status::unavailable);
    }
    lock.lock();
  }
}

}  // namespace tidemere
