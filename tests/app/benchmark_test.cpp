/*
 * Tests the benchmark recorder, its JSON report and the process accounting. The recorder runs on
 * made-up times and a fake CPU clock, so its results can be compared exactly; the report tests
 * format hand-filled records; the accounting tests query the real process and, for a moment,
 * narrow its processor affinity.
 */
#include "app/benchmark.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

struct PercentileCase {
  std::vector<double> sorted;
  double expected;
};

class Percentile : public testing::TestWithParam<PercentileCase> {};

// The expected values fit the index 0.95 * (n - 1), cut to a whole number: 20 values give 18.05,
// so index 18, which holds 19. An empty list gives 0.
TEST_P(Percentile, TakesTheTruncatedIndex) { EXPECT_EQ(percentile_95(GetParam().sorted), GetParam().expected); }

std::vector<double> one_to(int n) {
  std::vector<double> values;
  for (int i = 1; i <= n; ++i) values.push_back(i);
  return values;
}

INSTANTIATE_TEST_SUITE_P(Table, Percentile,
                         testing::Values(PercentileCase{{}, 0.0}, PercentileCase{{5.0}, 5.0},
                                         PercentileCase{{1.0, 2.0}, 1.0}, PercentileCase{one_to(20), 19.0},
                                         PercentileCase{one_to(21), 20.0}, PercentileCase{one_to(100), 95.0}));

// A recorder on a synthetic clock: CPU time advances by a quarter of the wall time.
struct FakeRun {
  double cpu = 10.0;
  BenchmarkRecorder recorder;
  // The clock captures this object's address, so a FakeRun must be used where it was built; a copy
  // would still read the first one's cpu.
  FakeRun() { recorder.cpu_clock = [this] { return cpu; }; }
};

TEST(BenchmarkStep, DiscardsWarmUpAndMeasuresTheInterval) {
  FakeRun run;
  BenchmarkCounters counters;
  counters.camera_frames = 7;
  counters.audio_blocks = 0xFFFFFFF0u;
  // Warm-up frames are not measured.
  EXPECT_FALSE(benchmark_step(run.recorder, 1.0, 4.0, 1, counters));
  EXPECT_FALSE(benchmark_step(run.recorder, 3.99, 4.0, 1, counters));
  // The start time is still 0 because both calls so far fell inside the 4 s warm-up.
  EXPECT_EQ(run.recorder.start_time, 0.0);
  // The first frame after it only starts the clock.
  EXPECT_FALSE(benchmark_step(run.recorder, 4.0, 4.0, 1, counters));
  // The counter is noted when measuring starts, so that the report can give only the frames since
  // then.
  EXPECT_EQ(run.recorder.camera_at_start, 7u);
  // Durations of 1/64 s and 1/32 s alternate, three short for one long.
  const double steps[] = {0.015625, 0.015625, 0.015625, 0.03125};
  double now = 4.0;
  int frames = 0;
  bool complete = false;
  while (!complete) {
    // The steps are sums of powers of two, so now and cpu add up without rounding error and the
    // frame at which the loop ends is certain.
    now += steps[frames % 4];
    run.cpu += steps[frames % 4] / 4;
    ++frames;
    complete = benchmark_step(run.recorder, now, 4.0, 1, counters);
  }
  // Twelve groups make 60/64 s; three more short steps reach 63/64 s, and the long one passes the
  // full second at 65/64 s.
  EXPECT_EQ(frames, 52);  // 13 groups of 5/64 s pass 1 s at the 13th group's end
  // The frame at 4.0 adds no duration, as it has no measured frame before it.
  EXPECT_EQ(run.recorder.frame_ms.size(), 52u);
  EXPECT_TRUE(std::is_sorted(run.recorder.frame_ms.begin(), run.recorder.frame_ms.end()));
  EXPECT_DOUBLE_EQ(run.recorder.wall_seconds, 65.0 / 64.0);
  EXPECT_DOUBLE_EQ(run.recorder.cpu_seconds, 65.0 / 256.0);
  // Sorted, 39 short frames come before 13 long ones. Index 0.95 * 51 = 48.45, cut to 48, falls
  // among the long ones of 1/32 s.
  EXPECT_DOUBLE_EQ(percentile_95(run.recorder.frame_ms), 31.25);
}

TEST(BenchmarkStep, DoesNothingWithoutABenchmark) {
  FakeRun run;
  // A length of 0 means no benchmark was asked for, so even a time well past the warm-up starts
  // nothing.
  EXPECT_FALSE(benchmark_step(run.recorder, 100.0, 4.0, 0, {}));
  EXPECT_EQ(run.recorder.start_time, 0.0);
}

BenchmarkContext sample_context() {
  BenchmarkContext c;
  c.gpu = "llvmpipe (LLVM 15.0.6, 256 bits)";
  c.width = 1280;
  c.height = 720;
  c.render_path = "software/offscreen";
  c.render_width = 960;
  c.render_height = 540;
  c.msaa_samples = 1;
  c.fps_limit = 15;
  c.night = true;
  c.scene = 3;
  c.fish = 10;
  c.gesture_mode = true;
  c.logical_processors = 4;
  // In the order the report shows them: left and right sweeps, claps, knocks, camera frames and
  // audio blocks.
  c.counters = {1, 2, 3, 4, 50, 5};
  return c;
}

BenchmarkRecorder sample_recorder() {
  BenchmarkRecorder r;
  r.frame_ms = {10.0, 20.0, 30.0, 40.0};
  r.gpu_ms = {1.5, 2.25};
  r.wall_seconds = 2.0;
  r.cpu_seconds = 0.5;
  r.camera_at_start = 20;
  // Unsigned subtraction carries across the wrap: 5 - 0xFFFFFFFE is 7 modulo 2^32, the
  // audio_blocks expected in the report.
  r.audio_at_start = 0xFFFFFFFEu;  // the audio counter wrapped since
  return r;
}

// The figures follow from the two samples: 4 frames in 2 s are 2 fps, and 0.5 s of CPU time in 2 s
// is 25 % of one core, or 6.25 % of four. Camera frames are 50 - 20 = 30. The text is compared
// whole, so a change in spacing, order or decimals fails here.
TEST(BenchmarkReport, TenLinesInKeyOrder) {
  EXPECT_EQ(format_benchmark_report(sample_recorder(), sample_context()),
            "{\n"
            "  \"gpu\": \"llvmpipe (LLVM 15.0.6, 256 bits)\", \"width\": 1280, \"height\": 720, "
            "\"render_path\": \"software/offscreen\", \"render_width\": 960, \"render_height\": 540, "
            "\"msaa_samples\": 1, \"fps_limit\": 15,\n"
            "  \"night\": true,\n"
            "  \"warmup_s\": 4, \"wall_s\": 2.0000, \"frames\": 4, \"fps\": 2.0000,\n"
            "  \"p95_frame_ms\": 30.0000,\n"
            "  \"process_cpu_s\": 0.5000, \"logical_processors\": 4, \"cpu_machine_pct\": 6.2500, "
            "\"cpu_one_core_pct\": 25.0000,\n"
            "  \"scene\": 3, \"fish\": 10,\n"
            "  \"gpu_samples\": 2, \"gpu_p95_ms\": 1.5000,\n"
            "  \"camera_mode\": \"gestures\", \"camera_frames\": 30, \"camera_inferences\": 30, \"audio_blocks\": 7, "
            "\"left_sweeps_since_launch\": 1, \"right_sweeps_since_launch\": 2, \"claps_since_launch\": 3, "
            "\"knocks_since_launch\": 4\n"
            "}\n");
}

TEST(BenchmarkReport, NullGpuAndMotionMode) {
  BenchmarkRecorder r = sample_recorder();
  r.gpu_ms.clear();
  r.camera_at_start = 80;  // more than the counter: never negative
  BenchmarkContext c = sample_context();
  c.gesture_mode = false;
  c.night = false;
  // The quotes must come out escaped, or the report would no longer be valid JSON.
  c.gpu = "a \"quoted\" name";
  const std::string report = format_benchmark_report(r, c);
  EXPECT_NE(report.find("\"gpu\": \"a \\\"quoted\\\" name\""), std::string::npos);
  EXPECT_NE(report.find("\"night\": false,\n"), std::string::npos);
  // Without GPU samples the percentile is written as null rather than the 0 that percentile_95
  // gives for an empty list.
  EXPECT_NE(report.find("\"gpu_samples\": 0, \"gpu_p95_ms\": null,\n"), std::string::npos);
  EXPECT_NE(report.find("\"camera_mode\": \"motion\", \"camera_frames\": 0, \"camera_inferences\": 0,"),
            std::string::npos);
}

TEST(BenchmarkReport, WriteFailureIsReported) {
  testing_support::TestFolder folder;
  // The parent folders do not exist, so the file cannot be opened for writing.
  EXPECT_THROW(write_benchmark_report(folder.file("missing/dir/r.json"), "{}\n"), Error);
  write_benchmark_report(folder.file("r.json"), "{\n}\n");
  EXPECT_EQ(testing_support::read_text(folder.file("r.json")), "{\n}\n");
}

TEST(ProcessAccounting, CountsThisProcess) {
  const double before = process_cpu_seconds();
  volatile double sink = 0;
  // The volatile sink keeps the compiler from removing the loop, which has to use enough CPU time
  // to move the clock.
  for (int i = 0; i < 20000000; ++i) sink = sink + i * 0.5;
  EXPECT_GT(process_cpu_seconds(), before);
  EXPECT_GE(active_processor_count(), 1);
}

// The processors the kernel lists as on line ("0-3,6,8-9").
int online_processors() {
  std::ifstream in("/sys/devices/system/cpu/online");
  std::string list;
  std::getline(in, list);
  int count = 0;
  size_t at = 0;
  while (at < list.size()) {
    // After the last comma find returns npos, and the minimum turns that into the end of the list.
    const size_t comma = std::min(list.find(',', at), list.size());
    const std::string range = list.substr(at, comma - at);
    const size_t dash = range.find('-');
    // Ranges include both ends: "0-3,6,8-9" counts 4 + 1 + 2 = 7.
    count += dash == std::string::npos ? 1 : std::stoi(range.substr(dash + 1)) - std::stoi(range.substr(0, dash)) + 1;
    at = comma + 1;
  }
  return count;
}

// Narrowed to one processor (as taskset or a container would), the process
// still reports the machine's processors.
TEST(ProcessAccounting, CountsTheMachinesProcessorsNotTheAffinityMask) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    // The processor is picked from the process's own mask, because processor 0 may not be allowed
    // to it.
    if (CPU_ISSET(cpu, &original)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int counted = active_processor_count();
  // Restored before the check, so the tests that follow in this process run with the full mask
  // whatever the outcome.
  sched_setaffinity(0, sizeof original, &original);
  EXPECT_EQ(counted, online_processors());
}

}  // namespace
}  // namespace tidemere
