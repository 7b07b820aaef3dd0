// The cost breakdown of the Direct3D 11 backend: two timestamps, a
// pipeline-statistics query and an occlusion query around each stage, with
// the device drained at every boundary so stages are measured one at a time.
#include "gpu/d3d11/d3d11_backend.h"

namespace gpu::d3d11 {

namespace {

// Without a clock all times read 0, so the reported CPU times are 0 as well.
double cpu_now(const StageRecorder& r) { return r.cpu_clock ? r.cpu_clock() : 0.0; }

// Returns null when the query cannot be created; the callers test for that, so a missing query
// costs one figure and not the whole recording.
ID3D11Query* make_query(D3D11_QUERY kind) {
  D3D11_QUERY_DESC desc = {kind, 0};
  ID3D11Query* query = nullptr;
  if (FAILED(device().device->CreateQuery(&desc, &query))) return nullptr;
  return query;
}

// Waits until the device has done everything issued so far.
void drain() {
  Device& d = device();
  ID3D11Query* event = make_query(D3D11_QUERY_EVENT);
  if (!event) return;
  // An event query has no Begin; its End marks the point to wait for.
  d.context->End(event);
  BOOL done = FALSE;
  // With flags of 0, GetData also flushes the queued commands, so the wait can finish. An error
  // code ends the loop too, as it differs from S_FALSE.
  while (d.context->GetData(event, &done, sizeof done, 0) == S_FALSE) {
  }
  event->Release();
}

void close_stage(StageRecorder& r) {
  // An empty current name means no stage is open. Otherwise the open stage is the last element of
  // r.stages.
  if (r.current.empty()) return;
  Device& d = device();
  StageQueries& q = r.stages.back();
  if (q.statistics) d.context->End(q.statistics);
  if (q.occlusion) d.context->End(q.occlusion);
  if (q.end) d.context->End(q.end);
  // The disjoint query must enclose both timestamps, so it ends last. The drain comes before the
  // clock is read, so the CPU time includes waiting for the device.
  if (q.disjoint) d.context->End(q.disjoint);
  drain();
  q.cpu_seconds = cpu_now(r) - r.cpu_at_start;
  r.current.clear();
}

void open_stage(StageRecorder& r, const std::string& name) {
  Device& d = device();
  // Lets earlier work finish first, so that it is not counted in this stage.
  drain();
  StageQueries q;
  q.name = name;
  q.disjoint = make_query(D3D11_QUERY_TIMESTAMP_DISJOINT);
  q.begin = make_query(D3D11_QUERY_TIMESTAMP);
  q.end = make_query(D3D11_QUERY_TIMESTAMP);
  q.statistics = make_query(D3D11_QUERY_PIPELINE_STATISTICS);
  q.occlusion = make_query(D3D11_QUERY_OCCLUSION);
  r.cpu_at_start = cpu_now(r);
  if (q.disjoint) d.context->Begin(q.disjoint);
  // Timestamp queries are issued with End alone, even for the starting time.
  if (q.begin) d.context->End(q.begin);
  if (q.statistics) d.context->Begin(q.statistics);
  if (q.occlusion) d.context->Begin(q.occlusion);
  // The raw query pointers now belong to r.stages and are freed by release_queries.
  r.stages.push_back(q);
  r.current = name;
}

void release_queries(StageQueries& q) {
  release(q.disjoint);
  release(q.begin);
  release(q.end);
  release(q.statistics);
  release(q.occlusion);
}

}  // namespace

void stage_draw() {
  StageRecorder& r = device().stages;
  // Reopens a stage after mark_stage_group closed one and drawing goes on with the same pipeline.
  if (r.current.empty() && !r.pipeline.empty()) stage_boundary(r.pipeline.c_str());
}

void stage_boundary(const char* pipeline_label) {
  StageRecorder& r = device().stages;
  r.pipeline = pipeline_label;
  const std::string name = r.group + "/" + pipeline_label;
  // Group "shadow" and pipeline "mesh" form "shadow/mesh"; setting the same pair again continues
  // the open stage.
  if (name == r.current) return;
  close_stage(r);
  open_stage(r, name);
}

void begin_stage_statistics(double (*cpu_clock)()) {
  Device& d = device();
  if (!d.valid) return;
  // Drops an earlier recording that was never collected.
  for (StageQueries& q : d.stages.stages) release_queries(q);
  d.stages = StageRecorder{};
  d.stages.recording = true;
  d.stages.cpu_clock = cpu_clock;
}

void mark_stage_group(const char* group) {
  StageRecorder& r = device().stages;
  if (!r.recording || r.group == label_of(group)) return;
  r.group = label_of(group);
  // The next pipeline change or draw opens the group's first stage.
  close_stage(r);
}

std::vector<StageStatistics> end_stage_statistics() {
  Device& d = device();
  StageRecorder& r = d.stages;
  std::vector<StageStatistics> out;
  if (!r.recording) return out;
  // Closing drains the device, so the results below are ready and GetData needs no retry loop.
  close_stage(r);
  for (StageQueries& q : r.stages) {
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT frequency{};
    UINT64 begin = 0, end = 0;
    D3D11_QUERY_DATA_PIPELINE_STATISTICS statistics{};
    double ms = 0;
    // The time stays 0 if a result is missing or the clock was disjoint. Ticks 1000 to 26000 at
    // 25,000,000 per second give 25000 * 1000 / 25000000 = 1 ms.
    if (q.disjoint && q.begin && q.end && d.context->GetData(q.disjoint, &frequency, sizeof frequency, 0) == S_OK &&
        d.context->GetData(q.begin, &begin, sizeof begin, 0) == S_OK &&
        d.context->GetData(q.end, &end, sizeof end, 0) == S_OK && !frequency.Disjoint && frequency.Frequency &&
        end >= begin)
      ms = static_cast<double>(end - begin) * 1000.0 / static_cast<double>(frequency.Frequency);
    uint64_t fragments = 0;
    if (q.statistics && d.context->GetData(q.statistics, &statistics, sizeof statistics, 0) == S_OK)
      fragments = statistics.PSInvocations;
    UINT64 passed = 0;
    if (q.occlusion && d.context->GetData(q.occlusion, &passed, sizeof passed, 0) != S_OK) passed = 0;
    bool merged = false;
    // A stage left and re-entered has several entries; they are summed under one name, in order of
    // first appearance.
    for (StageStatistics& s : out) {
      if (s.name != q.name) continue;
      s.device_ms += ms;
      s.fragments += fragments;
      s.passed += passed;
      s.cpu_ms += q.cpu_seconds * 1000.0;
      merged = true;
      break;
    }
    if (!merged) out.push_back({q.name, ms, fragments, passed, q.cpu_seconds * 1000.0});
    release_queries(q);
  }
  // Also ends the recording, as the fresh recorder is not recording.
  d.stages = StageRecorder{};
  return out;
}

}  // namespace gpu::d3d11
