/*
 * Records frame and GPU durations during a benchmark run and turns them into a JSON report. The
 * first benchmark_step call past the warm-up sets start_time and the baselines; GPU sampling waits
 * for that too. The two gpu_timing functions must enclose the same render, because they hand over
 * through end_pending and in_flight in the recorder. The report is meaningful once benchmark_step
 * has returned true, since that call fills in wall and CPU time and sorts the lists the
 * percentiles index.
 */
#include "app/benchmark.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/error.h"
#include "platform/utf8_path.h"

namespace tidemere {
namespace {

constexpr uint32_t gpu_sampling_period = 6;

std::string fixed4(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// Adapter names come from the driver; quotes, backslashes and control
// characters are escaped so the report always stays valid JSON.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The value is inserted as it stands, so text must go through quoted first, while numbers, true
// and null are passed bare.
std::string member(const char* key, const std::string& value) { return std::string("\"") + key + "\": " + value; }
std::string member(const char* key, int64_t value) { return member(key, std::to_string(value)); }

std::string line(std::initializer_list<std::string> members, bool last = false) {
  std::string out = "  ";
  bool first = true;
  for (const std::string& m : members) {
    if (!first) out += ", ";
    out += m;
    first = false;
  }
  return out + (last ? "\n" : ",\n");
}

}  // namespace

// Both queries must exist for timing to be set, since one timestamp alone gives no duration. The
// CPU clock is set in every run.
BenchmarkRecorder make_benchmark_recorder(bool benchmark) {
  BenchmarkRecorder recorder;
  recorder.cpu_clock = process_cpu_seconds;
  if (benchmark) {
    recorder.start_query = gpu::make_timer_query();
    recorder.end_query = gpu::make_timer_query();
    recorder.timing = recorder.start_query.id != 0 && recorder.end_query.id != 0;
  }
  return recorder;
}

// Each query is tested by its own id and not by timing, so one that was created without its
// partner is freed too. The duration lists are emptied, so the report has to be formatted before
// this.
void release_benchmark_recorder(BenchmarkRecorder& recorder) {
  if (recorder.start_query.id != 0) gpu::destroy_timer_query(recorder.start_query);
  if (recorder.end_query.id != 0) gpu::destroy_timer_query(recorder.end_query);
  recorder.start_query = {};
  recorder.end_query = {};
  recorder.timing = false;
  recorder.frame_ms = {};
  recorder.gpu_ms = {};
}

// With warmup_end 10 and benchmark_seconds 20, a first call at 10.01 only opens the interval, and
// the first call at or past 30.01 closes it. The interval ends on a frame, so wall_seconds can
// exceed the requested length by part of a frame. A benchmark_seconds of 0 turns the measurement
// off.
bool benchmark_step(BenchmarkRecorder& r, double now, double warmup_end, int benchmark_seconds,
                    const BenchmarkCounters& counters) {
  if (benchmark_seconds == 0 || now < warmup_end) return false;
  if (r.start_time == 0) {
    r.start_time = r.last_frame_time = now;
    r.cpu_at_start = r.cpu_clock();
    // The worker counters run from launch; these baselines let the report subtract what the
    // warm-up counted.
    r.camera_at_start = counters.camera_frames;
    r.audio_at_start = counters.audio_blocks;
    return false;
  }
  r.frame_ms.push_back((now - r.last_frame_time) * 1000.0);
  r.last_frame_time = now;
  if (now - r.start_time < benchmark_seconds) return false;
  r.wall_seconds = now - r.start_time;
  r.cpu_seconds = r.cpu_clock() - r.cpu_at_start;
  std::sort(r.frame_ms.begin(), r.frame_ms.end());
  std::sort(r.gpu_ms.begin(), r.gpu_ms.end());
  return true;
}

void gpu_timing_before_render(BenchmarkRecorder& r) {
  if (!r.timing || r.start_time == 0) return;
  // The counter is tested before it is incremented, so the first call after the start is a
  // sampling point, then the seventh.
  if (r.sampling_counter++ % gpu_sampling_period != 0) return;
  if (r.in_flight) {
    uint64_t start = 0;
    uint64_t end = 0;
    // Never wait for the GPU: a measurement still under way skips this
    // sampling point and is looked at again six frames later.
    if (!gpu::timestamp_ready(r.start_query, &start) || !gpu::timestamp_ready(r.end_query, &end)) return;
    // The subtraction is unsigned and would wrap to a huge value if end were smaller, so such a
    // pair is dropped. 8300000 ns is stored as 8.3 ms.
    if (end >= start) r.gpu_ms.push_back(static_cast<double>(end - start) / 1.0e6);
    r.in_flight = false;
  }
  // Reached only when no pair is outstanding, so an unread result is not overwritten.
  gpu::write_timestamp(r.start_query);
  r.end_pending = true;
}

void gpu_timing_after_render(BenchmarkRecorder& r) {
  // Stamps the end only in a frame whose start was stamped; in_flight is set here because the pair
  // is complete only now.
  if (!r.end_pending) return;
  gpu::write_timestamp(r.end_query);
  r.in_flight = true;
  r.end_pending = false;
}

double percentile_95(const std::vector<double>& sorted) {
  // Without this, size() - 1 would wrap around. For 100 entries the index is trunc(94.05) = 94,
  // the 95th smallest.
  if (sorted.empty()) return 0.0;
  return sorted[static_cast<size_t>(static_cast<double>(sorted.size() - 1) * 0.95)];
}

#ifdef _WIN32
double process_cpu_seconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) fail("process accounting");
  // A FILETIME counts 100 ns units in two 32-bit halves: 50000000 units give 5 seconds.
  const auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
}

int active_processor_count() {
  const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return count > 0 ? static_cast<int>(count) : 1;
}
#else
double process_cpu_seconds() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) fail("process accounting");
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int active_processor_count() {
  // The machine's processors that are on line, whatever this process's
  // affinity mask (a launcher or a container may narrow that to a few): the
  // report's processor count describes the machine the run measured.
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}
#endif

std::string format_benchmark_report(const BenchmarkRecorder& r, const BenchmarkContext& c) {
  const double wall = r.wall_seconds;
  const double cpu = r.cpu_seconds;
  // At least 1, because it is a divisor below. 30 CPU seconds in 20 wall seconds are 150 % of one
  // core and, with 8 processors, 18.75 % of the machine.
  const int processors = std::max(1, c.logical_processors);
  const double one_core = wall > 0 ? cpu * 100.0 / wall : 0.0;
  // Clamped to 0 when the counter now stands below its baseline: 120 against 500 gives 120 - 120 =
  // 0.
  const uint32_t camera = c.counters.camera_frames - std::min(c.counters.camera_frames, r.camera_at_start);
  const uint32_t audio = c.counters.audio_blocks - r.audio_at_start;  // modulo 2^32
  std::string out = "{\n";
  out += line({member("gpu", quoted(c.gpu)), member("width", c.width), member("height", c.height),
               member("render_path", quoted(c.render_path)), member("render_width", c.render_width),
               member("render_height", c.render_height), member("msaa_samples", c.msaa_samples),
               member("fps_limit", c.fps_limit)});
  out += line({member("night", std::string(c.night ? "true" : "false"))});
  out += line({member("warmup_s", 4), member("wall_s", fixed4(wall)),
               member("frames", static_cast<int64_t>(r.frame_ms.size())),
               member("fps", fixed4(wall > 0 ? static_cast<double>(r.frame_ms.size()) / wall : 0.0))});
  out += line({member("p95_frame_ms", fixed4(percentile_95(r.frame_ms)))});
  out += line({member("process_cpu_s", fixed4(cpu)), member("logical_processors", processors),
               member("cpu_machine_pct", fixed4(one_core / processors)),
               member("cpu_one_core_pct", fixed4(one_core))});
  out += line({member("scene", c.scene), member("fish", c.fish)});
  // Without samples the percentile would be 0, which reads like a measured time, so null is
  // written.
  out += line({member("gpu_samples", static_cast<int64_t>(r.gpu_ms.size())),
               member("gpu_p95_ms", r.gpu_ms.empty() ? std::string("null") : fixed4(percentile_95(r.gpu_ms)))});
  out += line({member("camera_mode", quoted(c.gesture_mode ? "gestures" : "motion")),
               member("camera_frames", camera), member("camera_inferences", c.gesture_mode ? camera : 0),
               member("audio_blocks", audio), member("left_sweeps_since_launch", c.counters.left_sweeps),
               member("right_sweeps_since_launch", c.counters.right_sweeps),
               member("claps_since_launch", c.counters.claps),
               member("knocks_since_launch", c.counters.knocks)},
              true);
  out += "}\n";
  return out;
}

// Stream errors persist, so the one test at the end covers opening, writing and, because of the
// flush before it, buffered bytes. Binary mode keeps the line feeds unchanged.
void write_benchmark_report(const std::string& path, const std::string& report) {
  std::ofstream out(path_from_utf8(path), std::ios::binary | std::ios::trunc);
  out.write(report.data(), static_cast<std::streamsize>(report.size()));
  out.flush();
  if (!out) fail("write benchmark report");
}

}  // namespace tidemere
