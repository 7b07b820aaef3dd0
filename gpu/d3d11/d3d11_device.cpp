// Set-up, formats, queries and timestamps of the Direct3D 11 backend.
#include <cstdarg>
#include <cstdio>

#include "gpu/d3d11/d3d11_backend.h"

namespace gpu::d3d11 {

namespace {

// Holds the single Device record that the backend's functions reach through device(), and fills
// and empties it. setup takes references on the caller's Direct3D objects, sizes the pools and
// sets valid last; shutdown releases the pooled objects before the context and device, then resets
// the record. In between come queries about formats and resource states, and timers, which are
// created, written into the command stream and then polled without waiting until both of their
// results have arrived.
constexpr int default_pool_size = 1024;

Device the_device;

int pool_size(int requested) { return requested > 0 ? requested : default_pool_size; }

// The flags must be supported together: asking for TEXTURE2D | SHADER_SAMPLE fails if either bit
// is missing. A failed query counts as no support.
bool supports(DXGI_FORMAT format, UINT flags) {
  UINT support = 0;
  return SUCCEEDED(the_device.device->CheckFormatSupport(format, &support)) && (support & flags) == flags;
}

// Tests a sample count of 4 and no other; zero quality levels means the format cannot be used at
// that count.
bool four_samples(DXGI_FORMAT format) {
  UINT levels = 0;
  return SUCCEEDED(the_device.device->CheckMultisampleQualityLevels(format, 4, &levels)) && levels > 0;
}

}  // namespace

Device& device() { return the_device; }

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write_log(the_device.logger, the_device.logger_user, format, args);
  va_end(args);
}

D3dFormat d3d_format(PixelFormat format) {
  switch (resolve_image_format(format)) {
    case PixelFormat::R8: return {DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8_UNORM, true};
    case PixelFormat::RGBA8:
      return {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM, true};
    case PixelFormat::BGRA8:
      return {DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM, true};
    case PixelFormat::RGBA16F:
      return {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, true};
    case PixelFormat::BC1:
      return {DXGI_FORMAT_BC1_UNORM, DXGI_FORMAT_BC1_UNORM, DXGI_FORMAT_UNKNOWN, true, false, false, true};
    case PixelFormat::BC3:
      return {DXGI_FORMAT_BC3_UNORM, DXGI_FORMAT_BC3_UNORM, DXGI_FORMAT_UNKNOWN, true, false, false, true};
    case PixelFormat::Depth:
      // A depth view cannot use R32_FLOAT and a shader view cannot use D32_FLOAT, so the texture
      // itself is typeless and both views can share its memory.
      return {DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_D32_FLOAT, false, true};
    case PixelFormat::DepthStencil:
      return {DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, DXGI_FORMAT_D24_UNORM_S8_UINT,
              false, true, true};
    default: return {};
  }
}

void setup(const Desc& desc) {
  Device& d = device();
  // A second setup without a shutdown first gives up the objects and references of the earlier
  // one, which the reset below would otherwise lose.
  if (d.valid) shutdown();
  d = Device{};
  // The logger goes in before the checks below because log reads it from this record.
  d.logger = desc.logger;
  d.logger_user = desc.logger_user;
  d.environment = desc.environment;
  if (d.environment.sample_count < 1) d.environment.sample_count = 1;
  d.device = static_cast<ID3D11Device*>(desc.d3d11_device);
  d.context = static_cast<ID3D11DeviceContext*>(desc.d3d11_device_context);
  if (!d.device || !d.context) {
    log("Direct3D 11 set-up without a device and context");
    // No reference has been taken yet on this path, so a plain reset is enough and shutdown has
    // nothing to release.
    d = Device{};
    return;
  }
  if (d.device->GetFeatureLevel() < D3D_FEATURE_LEVEL_11_0) {
    log("Direct3D feature level 11_0 is needed");
    d = Device{};
    return;
  }
  // These references are the backend's own, on top of the caller's; shutdown gives them back with
  // its two last releases.
  d.device->AddRef();
  d.context->AddRef();
  d.buffers.reset(pool_size(desc.buffer_pool_size));
  d.images.reset(pool_size(desc.image_pool_size));
  d.views.reset(pool_size(desc.view_pool_size));
  d.samplers.reset(pool_size(desc.sampler_pool_size));
  d.shaders.reset(pool_size(desc.shader_pool_size));
  d.pipelines.reset(pool_size(desc.pipeline_pool_size));
  d.timers.reset(default_pool_size);
  d.valid = true;
}

void shutdown() {
  Device& d = device();
  if (!d.valid) {
    d = Device{};
    return;
  }
  // Recording is closed while the context and the pools are still alive.
  if (d.stages.recording) end_stage_statistics();
  // Unbinds everything, so the context no longer holds references to the objects released below.
  d.context->ClearState();
  d.pipelines.for_each([](PipelineRecord& p) {
    release(p.input_layout);
    release(p.rasterizer);
    release(p.depth_stencil);
    release(p.blend);
  });
  d.shaders.for_each([](ShaderRecord& s) {
    release(s.vertex);
    release(s.pixel);
  });
  d.samplers.for_each([](SamplerRecord& s) { release(s.state); });
  d.views.for_each([](ViewRecord& v) {
    release(v.texture);
    release(v.color);
    release(v.depth_stencil);
  });
  d.images.for_each([](ImageRecord& i) { release(i.texture); });
  d.buffers.for_each([](BufferRecord& b) { release(b.buffer); });
  d.timers.for_each([](TimerRecord& t) {
    release(t.timestamp);
    release(t.disjoint);
  });
  for (ID3D11Buffer*& buffer : d.uniform_buffers) release(buffer);
  // Direct3D 11 may put off destroying released objects until a flush, so this comes after the
  // releases and before the context goes.
  d.context->Flush();
  release(d.context);
  release(d.device);
  d = Device{};
}

bool isvalid() { return device().valid; }

Backend query_backend() { return Backend::D3D11; }

PixelFormatInfo query_pixelformat(PixelFormat format) {
  Device& d = device();
  PixelFormatInfo info;
  if (!d.valid) return info;
  // d3d_format resolves the format first, whereas the switch below tests it as passed in.
  const D3dFormat f = d3d_format(format);
  switch (format) {
    case PixelFormat::R8:
    case PixelFormat::RGBA8:
    case PixelFormat::BGRA8:
    case PixelFormat::RGBA16F:
      info.sample = supports(f.texture, D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_SHADER_SAMPLE);
      info.filter = info.sample;
      info.render = supports(f.texture, D3D11_FORMAT_SUPPORT_RENDER_TARGET);
      info.blend = supports(f.texture, D3D11_FORMAT_SUPPORT_BLENDABLE);
      info.msaa = four_samples(f.texture);
      info.bytes_per_pixel = format == PixelFormat::R8 ? 1 : format == PixelFormat::RGBA16F ? 8 : 4;
      break;
    case PixelFormat::BC1:
    case PixelFormat::BC3:
      info.sample = supports(f.texture, D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_SHADER_SAMPLE);
      info.filter = info.sample;
      // Rendering, blending and multisampling stay at their initial values, as does
      // bytes_per_pixel: BC data is stored in 4 x 4 blocks, not single pixels.
      info.compressed = true;
      break;
    // Depth images are sampled as raw values (no comparison sampling here).
    case PixelFormat::Depth:
    case PixelFormat::DepthStencil:
      info.sample = true;
      // Asked of the attachment format, since the texture format is typeless and depth support
      // belongs to the D32 or D24 format.
      info.render = supports(f.attachment, D3D11_FORMAT_SUPPORT_DEPTH_STENCIL);
      info.depth = true;
      info.msaa = four_samples(f.attachment);
      info.bytes_per_pixel = 4;
      break;
    default: break;
  }
  return info;
}

ResourceState query_buffer_state(Buffer buffer) { return device().buffers.state(buffer.id); }
ResourceState query_image_state(Image image) { return device().images.state(image.id); }
ResourceState query_view_state(View view) { return device().views.state(view.id); }
ResourceState query_sampler_state(Sampler sampler) { return device().samplers.state(sampler.id); }
ResourceState query_shader_state(Shader shader) { return device().shaders.state(shader.id); }
ResourceState query_pipeline_state(Pipeline pipeline) { return device().pipelines.state(pipeline.id); }

// ---------------------------------------------------------------- timestamps

TimerQuery make_timer_query() {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.timers, "timer query", log);
  if (!id) return {};
  auto* slot = d.timers.slot(id);
  D3D11_QUERY_DESC timestamp = {D3D11_QUERY_TIMESTAMP, 0};
  D3D11_QUERY_DESC disjoint = {D3D11_QUERY_TIMESTAMP_DISJOINT, 0};
  const bool ok = SUCCEEDED(d.device->CreateQuery(&timestamp, &slot->item.timestamp)) &&
                  SUCCEEDED(d.device->CreateQuery(&disjoint, &slot->item.disjoint));
  // The id is returned even on failure, which then shows in the slot's state. destroy_timer_query
  // releases both fields whatever the state, as the first query may exist without the second.
  slot->state = ok ? ResourceState::Valid : ResourceState::Failed;
  return {id};
}

void destroy_timer_query(TimerQuery query) {
  Device& d = device();
  if (auto* slot = d.timers.slot(query.id)) {
    release(slot->item.timestamp);
    release(slot->item.disjoint);
    d.timers.release(query.id);
  }
}

void write_timestamp(TimerQuery query) {
  Device& d = device();
  TimerRecord* timer = d.timers.valid(query.id);
  if (!timer) return;
  // The disjoint query brackets the timestamp so its ticks can be turned
  // into nanoseconds.
  d.context->Begin(timer->disjoint);
  // A timestamp query has no Begin; End alone records the time.
  d.context->End(timer->timestamp);
  d.context->End(timer->disjoint);
  timer->written = true;
}

bool timestamp_ready(TimerQuery query, uint64_t* nanoseconds) {
  Device& d = device();
  TimerRecord* timer = d.timers.valid(query.id);
  if (!timer || !timer->written) return false;
  D3D11_QUERY_DATA_TIMESTAMP_DISJOINT frequency{};
  UINT64 ticks = 0;
  // A pending query returns S_FALSE, which SUCCEEDED would accept, hence the comparison with S_OK.
  // DONOTFLUSH keeps polling from submitting work, so the commands must be flushed some other way,
  // such as by commit.
  if (d.context->GetData(timer->disjoint, &frequency, sizeof frequency, D3D11_ASYNC_GETDATA_DONOTFLUSH) != S_OK)
    return false;
  if (d.context->GetData(timer->timestamp, &ticks, sizeof ticks, D3D11_ASYNC_GETDATA_DONOTFLUSH) != S_OK)
    return false;
  if (frequency.Frequency == 0) return false;
  if (nanoseconds) {
    // Whole seconds and the remainder are converted apart, because ticks * 1000000000 overflows 64
    // bits beyond about 1.8e10 ticks. At 10,000,000 ticks a second, 25,000,003 ticks give
    // 2,000,000,000 + 500,000,300 = 2,500,000,300 ns.
    const UINT64 f = frequency.Frequency;
    *nanoseconds = ticks / f * 1000000000ull + ticks % f * 1000000000ull / f;
  }
  return true;
}

// Direct3D presents its own swap chain: there is no window framebuffer to
// copy into.
void blit_to_window(Image, int, int) {}

}  // namespace gpu::d3d11
