// Benchmark runs: after a 4-second warm-up every presented frame's duration
// is recorded, the GPU time of the render is sampled every sixth frame, and
// when the measured interval is over a ten-line JSON report is written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gpu/gpu.h"

namespace tidemere {

inline constexpr double benchmark_warmup_seconds = 4.0;

// Counted by the frame loop in benchmark runs: recognised sweeps, claps and
// knocks since launch, and the workers' processed-frame and -block counters.
struct BenchmarkCounters {
  uint32_t left_sweeps = 0;
  uint32_t right_sweeps = 0;
  uint32_t claps = 0;
  uint32_t knocks = 0;
  uint32_t camera_frames = 0;  // `count` of the camera worker's snapshot
  uint32_t audio_blocks = 0;   // `count` of the microphone worker's snapshot
};

struct BenchmarkRecorder {
  double start_time = 0;        // 0 until the warm-up has passed
  double cpu_at_start = 0;
  double last_frame_time = 0;
  uint32_t camera_at_start = 0;
  uint32_t audio_at_start = 0;
  std::vector<double> frame_ms;  // one per measured frame
  // GPU timing: two timestamps around the render (GL has no disjoint query;
  // its timestamps are already nanoseconds).
  bool timing = false;           // queries exist (benchmark runs only)
  gpu::TimerQuery start_query;
  gpu::TimerQuery end_query;
  bool in_flight = false;
  bool end_pending = false;
  uint32_t sampling_counter = 0;
  std::vector<double> gpu_ms;    // one per completed GPU measurement
  // Filled when the measured interval is complete.
  double wall_seconds = 0;
  double cpu_seconds = 0;
  // Process CPU time; process_cpu_seconds unless a test feeds its own.
  std::function<double()> cpu_clock;
};

// Creates the GPU timing queries when `benchmark` is true.
BenchmarkRecorder make_benchmark_recorder(bool benchmark);
void release_benchmark_recorder(BenchmarkRecorder& recorder);

// Called once per presented frame with a fresh clock reading. Returns true
// when the measured interval of benchmark_seconds is complete: the wall and
// CPU time are then filled in and both duration lists are sorted.
bool benchmark_step(BenchmarkRecorder& recorder, double now, double warmup_end, int benchmark_seconds,
                    const BenchmarkCounters& counters);

// Immediately before and after the render of a frame.
void gpu_timing_before_render(BenchmarkRecorder& recorder);
void gpu_timing_after_render(BenchmarkRecorder& recorder);

// The element at index trunc((n - 1) * 0.95) of a sorted list; 0 when empty.
double percentile_95(const std::vector<double>& sorted);

// Kernel plus user time of this process in seconds; "process accounting" on failure.
double process_cpu_seconds();

// The number of the machine's active (on-line) processors, not only those
// this process may run on.
int active_processor_count();

// Everything the report says besides the recorder's measurements.
struct BenchmarkContext {
  std::string gpu;          // adapter name
  int width = 0;            // client size
  int height = 0;
  std::string render_path;
  int render_width = 0;
  int render_height = 0;
  int msaa_samples = 1;
  int fps_limit = 30;       // effective: 15 on the software rasteriser
  bool night = false;
  int scene = 1;            // pending-or-current SceneIndex + 1
  int fish = 0;             // current number of animals
  bool gesture_mode = false;
  int logical_processors = 1;
  BenchmarkCounters counters;
};

// The report text: ten lines, the last one "}" followed by a line feed.
std::string format_benchmark_report(const BenchmarkRecorder& recorder, const BenchmarkContext& context);

// Writes the report in one go, truncating; "write benchmark report" on a stream error.
void write_benchmark_report(const std::string& path, const std::string& report);

}  // namespace tidemere
