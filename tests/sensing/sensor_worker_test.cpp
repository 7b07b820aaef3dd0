// The sensor worker: generations, the latest-value slot and its rules, the
// thread's life.
#include "sensing/sensor_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "tests/sensing/sensing_threads.h"

namespace tidemere {
namespace {

// What the test bodies do, set by each test.
std::function<void(SensorWorker&, int32_t, const std::string&)> script;
std::atomic<int> runs{0};

void body_a(SensorWorker& w, int32_t g, const std::string& p) {
  ++runs;
  if (script) script(w, g, p);
}
void body_b(SensorWorker& w, int32_t g, const std::string& p) { body_a(w, g, p); }

// A body that stays until its generation ends, after posting once.
void hold(SensorWorker& w, int32_t g, const std::string&) {
  while (w.wait(g, 20)) {
  }
}

class Worker : public ::testing::Test {
 protected:
  void SetUp() override {
    script = hold;
    runs = 0;
  }
  void TearDown() override { script = nullptr; }
  // Waits (bounded) until the body has run `n` times.
  void wait_runs(int n) {
    for (int i = 0; i < 500 && runs < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(4));
    ASSERT_GE(runs, n);
  }
};

TEST_F(Worker, ConfigureActsOnlyOnAChangeOfStateOrBody) {
  SensorWorker w;
  EXPECT_EQ(w.read().status, sensor_status::off);
  EXPECT_FALSE(w.has_thread());
  w.configure(false, body_a, "");
  EXPECT_FALSE(w.has_thread()) << "no thread before the first enable";

  w.configure(true, body_a, "one");
  EXPECT_EQ(w.read().status, sensor_status::connecting);
  wait_runs(1);
  w.configure(true, body_a, "two");  // a new parameter alone does nothing
  w.configure(true, body_a, "two");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(runs, 1);

  w.configure(true, body_b, "two");  // another body restarts the run
  wait_runs(2);
  w.configure(false, body_b, "");
  EXPECT_EQ(w.read().status, sensor_status::off);
  w.configure(true, body_b, "");
  wait_runs(3);
  w.shutdown();
  const int32_t status = w.read().status;
  w.configure(false, body_a, "");  // nothing after shutdown
  w.configure(true, body_a, "");
  EXPECT_EQ(w.read().status, status);
  EXPECT_FALSE(w.has_thread());
  EXPECT_EQ(runs, 3);
}

InteractionEvent event_of(int kind, double time) {
  InteractionEvent e;
  e.kind = kind;
  e.time = time;
  e.x = 0.25f;
  return e;
}

TEST_F(Worker, PostAndReadKeepTheLatestValue) {
  std::mutex m;
  std::condition_variable cv;
  bool posted = false;
  int32_t generation = 0;
  script = [&](SensorWorker& w, int32_t g, const std::string&) {
    const double now = steady_seconds();
    w.post(g, event_of(4, now), 0.3f, 1, 0);  // a clap waits to be read ...
    w.post(g, event_of(0, 0), 0.1f, 0, 2);    // ... through frames without events
    {
      std::lock_guard lock(m);
      posted = true;
      generation = g;
    }
    cv.notify_all();
    hold(w, g, "");
  };
  SensorWorker w;
  w.configure(true, body_a, "");
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return posted; }));
  }
  SensorSnapshot s = w.read();
  EXPECT_EQ(s.status, sensor_status::running);
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.event.kind, 4);
  EXPECT_FLOAT_EQ(s.level, 0.3f);  // the largest since the last read
  EXPECT_EQ(s.flag, 0);            // flag and presence of the last post
  EXPECT_EQ(s.presence, 2);
  s = w.read();  // read clears event and level only
  EXPECT_EQ(s.event.kind, 0);
  EXPECT_EQ(s.level, 0.0f);
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.presence, 2);

  // A motion target goes with the first frame without one; a clap stays.
  const double now = steady_seconds();
  w.post(generation, event_of(11, now), 0, 0, 0);
  w.post(generation, event_of(0, 0), 0, 0, 0);
  EXPECT_EQ(w.read().event.kind, 0);
  w.post(generation, event_of(11, now), 0, 0, 0);
  w.post(generation, event_of(5, now), 0, 0, 0);
  EXPECT_EQ(w.read().event.kind, 5);

  // Events older than 0.65 s are not handed out.
  w.post(generation, event_of(4, now), 0, 0, 0);
  EXPECT_EQ(w.read(now + 0.66).event.kind, 0);
  w.post(generation, event_of(4, now), 0, 0, 0);
  EXPECT_EQ(w.read(now + 0.6).event.kind, 4);

  // A status other than running drops the stored event.
  w.post(generation, event_of(4, now), 0, 0, 0);
  w.set_status(generation, sensor_status::unavailable);
  s = w.read(now);
  EXPECT_EQ(s.status, sensor_status::unavailable);
  EXPECT_EQ(s.event.kind, 0);

  // Posts of an ended generation are ignored.
  w.configure(false, body_a, "");
  w.post(generation, event_of(4, now), 1, 0, 0);
  w.set_status(generation, sensor_status::access_denied);
  s = w.read(now);
  EXPECT_EQ(s.status, sensor_status::off);
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s.event.kind, 0);
}

TEST_F(Worker, AnEscapingFailureBecomesStatusFour) {
  script = [](SensorWorker&, int32_t, const std::string&) { throw std::runtime_error("device gone"); };
  SensorWorker w;
  w.configure(true, body_a, "");
  wait_runs(1);
  for (int i = 0; i < 500 && w.read().status != sensor_status::unavailable; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  EXPECT_EQ(w.read().status, sensor_status::unavailable);
  // The thread waits for the next reconfiguration; switching off and on runs the body again.
  w.configure(false, body_a, "");
  w.configure(true, body_a, "");
  wait_runs(2);
}

TEST_F(Worker, WaitEndsWithTheGenerationAndShutdownLeavesNoThread) {
  const int before = testing_support::thread_count();
  std::atomic<int> wait_result{-1};
  script = [&](SensorWorker& w, int32_t g, const std::string&) { wait_result = w.wait(g, 600000) ? 1 : 0; };
  {
    SensorWorker w;
    w.configure(true, body_a, "");
    wait_runs(1);
    EXPECT_EQ(testing_support::thread_count(), before + 1);
    // Switched off, the body's long wait ends at once and says stop.
    w.configure(false, body_a, "");
    for (int i = 0; i < 2500 && wait_result < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(4));
    EXPECT_EQ(wait_result, 0);
    // A body that is running at shutdown is ended and joined.
    wait_result = -1;
    w.configure(true, body_a, "");
    wait_runs(2);
    w.shutdown();
    EXPECT_EQ(wait_result, 0);
    EXPECT_FALSE(w.has_thread());
    EXPECT_EQ(testing_support::thread_count_settled(before), before);
  }
  EXPECT_EQ(testing_support::thread_count_settled(before), before);
}

}  // namespace
}  // namespace tidemere
