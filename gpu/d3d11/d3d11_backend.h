// Internal records of the Direct3D 11 backend: the pooled resources and the
// one device state that every operation of gpu/gpu.h works on. The device
// and immediate context are the display's; the backend holds a reference to
// each while it is set up.
#pragma once

#include <d3d11.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/backend.h"
#include "gpu/pool.h"
#include "gpu/record_checks.h"

namespace gpu::d3d11 {

// Releases a COM reference and clears the pointer.
template <typename T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

struct BufferRecord {
  ID3D11Buffer* buffer = nullptr;
  BufferType type = BufferType::Vertex;
  Usage usage = Usage::Immutable;
  size_t size = 0;
};

struct ImageRecord {
  ID3D11Texture2D* texture = nullptr;
  PixelFormat format = PixelFormat::RGBA8;
  int width = 0;
  int height = 0;
  int mip_levels = 1;
  int sample_count = 1;
  bool render_target = false;
  bool decoded = false;  // block-compressed, held as RGBA8 texels (not whole blocks)
};

struct ViewRecord {
  ViewKind kind = ViewKind::Texture;
  uint32_t image_id = 0;
  int base_mip = 0;
  int mip_count = 1;
  ID3D11ShaderResourceView* texture = nullptr;
  ID3D11RenderTargetView* color = nullptr;       // colour attachments
  ID3D11DepthStencilView* depth_stencil = nullptr;
};

struct SamplerRecord {
  ID3D11SamplerState* state = nullptr;
};

// A uniform block slot bN: the constant-buffer register each stage reads it
// from (-1: that stage does not read it), as OpenGL shares one binding
// between the stages.
struct ShaderBlock {
  bool used = false;
  size_t size = 0;
  int vertex_register = -1;
  int fragment_register = -1;
};

// One texture-sampler pair as the compiled program sees it: the texture and
// sampler registers of that stage, fed from the bindings' slots.
struct ShaderPair {
  ShaderStage stage = ShaderStage::Fragment;
  int texture_register = 0;
  int sampler_register = 0;
  int texture_slot = 0;
  int sampler_slot = 0;
};

struct ShaderRecord {
  ID3D11VertexShader* vertex = nullptr;
  ID3D11PixelShader* pixel = nullptr;
  std::vector<uint8_t> vertex_code;  // for the pipelines' input layouts
  std::vector<int> vertex_inputs;    // the TEXCOORD numbers the vertex stage reads
  std::array<ShaderBlock, max_uniform_slots> blocks{};
  std::vector<ShaderPair> pairs;
};

struct PipelineRecord {
  uint32_t shader_id = 0;
  ID3D11InputLayout* input_layout = nullptr;  // null: the program reads no vertex buffer
  ID3D11RasterizerState* rasterizer = nullptr;
  ID3D11DepthStencilState* depth_stencil = nullptr;
  ID3D11BlendState* blend = nullptr;
  std::array<UINT, max_vertex_buffers> strides{};
  bool buffer_used[max_vertex_buffers] = {};
  IndexType index_type = IndexType::None;
  uint8_t stencil_reference = 0;
  bool has_depth = true;
  std::string label;  // names the pipeline's stage in a cost breakdown
};

struct TimerRecord {
  ID3D11Query* timestamp = nullptr;
  ID3D11Query* disjoint = nullptr;  // the frequency of the timestamp
  bool written = false;
};

struct PassState {
  bool active = false;
  bool valid = false;  // attachments complete; draws are skipped otherwise
  int width = 0;
  int height = 0;
  int color_count = 0;
  std::array<uint32_t, max_color_attachments> color_views{};
  std::array<uint32_t, max_color_attachments> resolve_views{};
};

struct DrawState {
  uint32_t pipeline_id = 0;
  bool pipeline_valid = false;
  bool bindings_valid = false;
  Bindings bindings;
};

// The cost breakdown being recorded: a disjoint query, two timestamps and a
// pipeline-statistics query per stage.
struct StageQueries {
  std::string name;
  ID3D11Query* disjoint = nullptr;
  ID3D11Query* begin = nullptr;
  ID3D11Query* end = nullptr;
  ID3D11Query* statistics = nullptr;
  ID3D11Query* occlusion = nullptr;
  double cpu_seconds = 0;
};
struct StageRecorder {
  bool recording = false;
  double (*cpu_clock)() = nullptr;
  std::string group;
  std::string current;
  std::string pipeline;
  double cpu_at_start = 0;
  std::vector<StageQueries> stages;
};

void stage_boundary(const char* pipeline_label);
void stage_draw();

struct Device {
  bool valid = false;
  LogFunc logger = nullptr;
  void* logger_user = nullptr;
  Environment environment;
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  D3D_DRIVER_TYPE driver = D3D_DRIVER_TYPE_UNKNOWN;

  Pool<BufferRecord> buffers;
  Pool<ImageRecord> images;
  Pool<ViewRecord> views;
  Pool<SamplerRecord> samplers;
  Pool<ShaderRecord> shaders;
  Pool<PipelineRecord> pipelines;
  Pool<TimerRecord> timers;

  // One dynamic constant buffer per register and stage, sized for the
  // largest block seen; apply_uniforms rewrites it with map-discard.
  std::array<ID3D11Buffer*, max_uniform_slots> uniform_buffers{};
  std::array<size_t, max_uniform_slots> uniform_sizes{};

  PassState pass;
  DrawState draw;
  StageRecorder stages;
};

Device& device();

inline const char* label_of(const char* label) { return label ? label : "(unlabelled)"; }

#ifdef __MINGW32__
void log(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

// DXGI formats of a pixel format: the texture's storage, its shader view and
// its attachment view (typeless storage lets a depth image be sampled).
struct D3dFormat {
  DXGI_FORMAT texture = DXGI_FORMAT_UNKNOWN;
  DXGI_FORMAT shader_view = DXGI_FORMAT_UNKNOWN;
  DXGI_FORMAT attachment = DXGI_FORMAT_UNKNOWN;
  bool color = false;
  bool depth = false;
  bool stencil = false;
  bool compressed = false;
};
D3dFormat d3d_format(PixelFormat format);

// Compiles one HLSL stage ("vs_5_0" or "ps_5_0"); empty on failure, with
// the compiler's messages logged under the shader's label (and kept in
// messages when given).
std::vector<uint8_t> compile_hlsl(const char* source, const char* target, const char* label,
                                  std::string* messages = nullptr);

}  // namespace gpu::d3d11
