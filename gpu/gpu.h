// Tidemere's graphics layer: a small handle-based API over one GPU backend
// (OpenGL 4.1 core, or Direct3D 11 on Windows; setup chooses). Callers keep only handles; the layer owns every
// object in pools. A zero-initialised description means "all defaults", so
// call sites name only what differs.
//
// Conventions the backend guarantees, so renderers are written once:
// - Clip space is the Direct3D one: depth 0..1, y up, and an image's row 0 is
//   the top row, both for uploaded texels and for what a pass renders.
// - Matrices are the renderers' business; uniform blocks are plain bytes.
// - A resource that failed to be created keeps a handle whose state is
//   Failed; any draw that touches a non-valid resource is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gpu {

// ---------------------------------------------------------------- handles
struct Buffer { uint32_t id = 0; };
struct Image { uint32_t id = 0; };
struct View { uint32_t id = 0; };
struct Sampler { uint32_t id = 0; };
struct Shader { uint32_t id = 0; };
struct Pipeline { uint32_t id = 0; };
struct TimerQuery { uint32_t id = 0; };

enum class ResourceState { Initial, Alloc, Valid, Failed, Invalid };

// ---------------------------------------------------------------- limits
inline constexpr int max_color_attachments = 4;
inline constexpr int max_vertex_buffers = 4;
inline constexpr int max_vertex_attributes = 16;
inline constexpr int max_texture_slots = 16;  // t0..t15
inline constexpr int max_sampler_slots = 8;   // s0..s7
inline constexpr int max_uniform_slots = 4;   // b0..b3
inline constexpr int max_mip_levels = 16;
inline constexpr int max_texture_sampler_pairs = 16;

// ---------------------------------------------------------------- enums
enum class PixelFormat {
  Default,       // the environment's default for the role it is used in
  None,
  R8,
  RGBA8,
  BGRA8,         // stored as RGBA8 on GL; read back in B, G, R, A byte order
  RGBA16F,       // four half floats: linear values that need more than 8 bits
  BC1,           // BC1 / DXT1 RGBA
  BC3,           // BC3 / DXT5
  Depth,         // 32-bit float depth
  DepthStencil,  // 24-bit depth, 8-bit stencil
};

enum class BufferType { Default, Vertex, Index };
enum class Usage { Default, Immutable, Dynamic, Stream };  // Default = Immutable
enum class IndexType { Default, None, Uint16, Uint32 };     // Default = None
enum class VertexFormat { Invalid, Float, Float2, Float3, Float4, Byte4N, UByte4N };
enum class CompareFunc { Default, Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class CullMode { Default, None, Front, Back };          // Default = None
enum class FaceWinding { Default, CCW, CW };                // Default = CCW (D3D screen sense)
enum class BlendFactor {
  Default, Zero, One, SrcColor, OneMinusSrcColor, SrcAlpha, OneMinusSrcAlpha,
  DstColor, OneMinusDstColor, DstAlpha, OneMinusDstAlpha,
};
enum class Filter { Default, Nearest, Linear };             // Default = Nearest
enum class Wrap { Default, Repeat, ClampToEdge, MirroredRepeat };  // Default = Repeat
enum class LoadAction { Default, Clear, Load, DontCare };   // Default = Clear
enum class StoreAction { Default, Store, DontCare };        // Default = Store
enum class ShaderStage { Vertex, Fragment };
enum class ViewKind { Texture, ColorAttachment, ResolveAttachment, DepthStencilAttachment };
enum class Backend { OpenGL, D3D11 };

struct Range {
  const void* ptr = nullptr;
  size_t size = 0;
};

struct Color {
  float r = 0, g = 0, b = 0, a = 0;
};

// ---------------------------------------------------------------- setup
using LogFunc = void (*)(const char* message, void* user);

struct Environment {
  PixelFormat color_format = PixelFormat::BGRA8;
  PixelFormat depth_format = PixelFormat::DepthStencil;
  int sample_count = 1;
};

struct Desc {
  Environment environment;
  LogFunc logger = nullptr;  // null: messages go to standard error
  void* logger_user = nullptr;
  int buffer_pool_size = 0;  // 0: a generous default
  int image_pool_size = 0;
  int view_pool_size = 0;
  int sampler_pool_size = 0;
  int shader_pool_size = 0;
  int pipeline_pool_size = 0;
  // Direct3D 11 (Windows): the ID3D11Device and its immediate
  // ID3D11DeviceContext. Null: OpenGL on the current context.
  void* d3d11_device = nullptr;
  void* d3d11_device_context = nullptr;
};

// OpenGL: the backend's context must be current on the calling thread.
void setup(const Desc& desc);
void shutdown();
bool isvalid();
Backend query_backend();

// ---------------------------------------------------------------- buffers
struct BufferDesc {
  BufferType type = BufferType::Default;  // Default = Vertex
  Usage usage = Usage::Default;
  size_t size = 0;   // 0: data.size
  Range data;        // required for Immutable
  const char* label = nullptr;
};
Buffer make_buffer(const BufferDesc& desc);
void update_buffer(Buffer buffer, Range data);  // Dynamic / Stream buffers
void destroy_buffer(Buffer buffer);

// ---------------------------------------------------------------- images
struct ImageDesc {
  int width = 0;
  int height = 0;
  int mip_levels = 0;      // 0 = 1
  PixelFormat format = PixelFormat::Default;  // Default = RGBA8
  int sample_count = 0;    // 0 = 1
  bool render_target = false;  // usable as colour / depth attachment
  // Block-compressed images of any size sample alike on every backend
  // (Direct3D 11, which holds blocks only for sizes in whole 4 x 4 blocks,
  // keeps the others decoded).
  Range mips[max_mip_levels];  // top-down texel rows of each level; empty = uninitialised
  const char* label = nullptr;
};
Image make_image(const ImageDesc& desc);
void destroy_image(Image image);

// Read back a single-sampled colour image, level 0, top row first. RGBA8 and
// BGRA8 images give 4 bytes per pixel in their own byte order, R8 one byte.
// Returns false when the image is not valid or not readable, when out_size is
// too small, or inside a pass.
bool read_image(Image image, void* out, size_t out_size);

// ---------------------------------------------------------------- views
struct ViewDesc {
  ViewKind kind = ViewKind::Texture;
  Image image;
  int base_mip = 0;     // attachments: the mip level rendered to
  int mip_count = 0;    // textures: 0 = all levels from base_mip
  const char* label = nullptr;
};
View make_view(const ViewDesc& desc);
void destroy_view(View view);

// ---------------------------------------------------------------- samplers
struct SamplerDesc {
  Filter min_filter = Filter::Default;
  Filter mag_filter = Filter::Default;
  Filter mipmap_filter = Filter::Default;
  Wrap wrap_u = Wrap::Default;
  Wrap wrap_v = Wrap::Default;
  uint32_t max_anisotropy = 0;  // 0 or 1 = off
  const char* label = nullptr;
};
Sampler make_sampler(const SamplerDesc& desc);
void destroy_sampler(Sampler sampler);

// ---------------------------------------------------------------- shaders
// Sources are GLSL 4.10 core as produced by the build's shader step.
// Direct3D 11 compiles, in place of each GLSL stage, the shader model 5 HLSL
// that the shader step cross-compiled from the same program (a GLSL text the
// step did not produce, such as a run-time edit of one, has none and makes
// the shader Failed); a source that does not begin with "#version" is taken
// as HLSL as it stands, entry point "main". Slots are the programs' register
// slots bN, tN, sN; each name is the identifier the compiled source uses for
// that slot, so the backend can bind it when the source has no binding.
// OpenGL: a uniform block is named by its block name (not the instance name
// the cross-compiler invents), and is bound to uniform-buffer binding bN. A
// pair is named by its sampler2D identifier; every named pair gets a texture
// unit of its own, so one texture may be sampled through two samplers. An
// unnamed pair relies on the source's binding, which must equal its texture
// slot. A declared block smaller than the program's makes the shader Failed.
struct ShaderUniformBlock {
  ShaderStage stage = ShaderStage::Vertex;
  int slot = -1;           // -1 = unused entry
  size_t size = 0;         // bytes; apply_uniforms must pass exactly this
  const char* name = nullptr;
};
struct ShaderTexture {
  ShaderStage stage = ShaderStage::Fragment;
  int slot = -1;
};
struct ShaderSampler {
  ShaderStage stage = ShaderStage::Fragment;
  int slot = -1;
};
struct ShaderTextureSamplerPair {
  ShaderStage stage = ShaderStage::Fragment;
  int texture_slot = -1;   // -1 = unused entry
  int sampler_slot = -1;
  const char* name = nullptr;  // the combined sampler's identifier in the source
};
struct ShaderDesc {
  const char* vertex_source = nullptr;
  const char* fragment_source = nullptr;
  ShaderUniformBlock uniform_blocks[max_uniform_slots * 2];
  ShaderTexture textures[max_texture_slots];
  ShaderSampler samplers[max_sampler_slots];
  ShaderTextureSamplerPair pairs[max_texture_sampler_pairs];
  const char* label = nullptr;
  // A specialised variant of a program: the compiler may drop some of the
  // pairs (and blocks) it declares, which is then no mistake worth a log line.
  bool specialised = false;
};
Shader make_shader(const ShaderDesc& desc);
void destroy_shader(Shader shader);

// ---------------------------------------------------------------- pipelines
struct VertexBufferLayout {
  int stride = 0;
  bool per_instance = false;
};
struct VertexAttribute {
  int buffer_index = 0;
  int offset = 0;
  VertexFormat format = VertexFormat::Invalid;  // Invalid = unused
};
struct VertexLayout {
  VertexBufferLayout buffers[max_vertex_buffers];
  VertexAttribute attrs[max_vertex_attributes];  // index = attribute location
};
struct DepthState {
  PixelFormat pixel_format = PixelFormat::Default;  // None = no depth attachment
  CompareFunc compare = CompareFunc::Default;       // Default = Always
  bool write_enabled = false;
};
struct BlendState {
  bool enabled = false;
  BlendFactor src_factor_rgb = BlendFactor::Default;    // Default = One
  BlendFactor dst_factor_rgb = BlendFactor::Default;    // Default = Zero
  BlendFactor src_factor_alpha = BlendFactor::Default;
  BlendFactor dst_factor_alpha = BlendFactor::Default;
};
struct ColorTargetState {
  PixelFormat pixel_format = PixelFormat::Default;
  BlendState blend;
  bool write_enabled = true;  // false: the target is left as it is (a depth-only draw)
};
// The 8-bit stencil of a depth-stencil attachment, cleared to 0 with the
// depth. A pixel is drawn when `reference compare stored` holds; with
// `replace` a pixel that passes the stencil and depth tests stores the
// reference.
struct StencilState {
  bool enabled = false;
  CompareFunc compare = CompareFunc::Always;
  uint8_t reference = 0;
  bool replace = false;
};
struct PipelineDesc {
  Shader shader;
  VertexLayout layout;
  DepthState depth;
  StencilState stencil;
  int color_count = 0;  // 0 = 1
  ColorTargetState colors[max_color_attachments];
  IndexType index_type = IndexType::Default;
  CullMode cull_mode = CullMode::Default;
  FaceWinding face_winding = FaceWinding::Default;
  int sample_count = 0;  // 0 = the environment's
  bool alpha_to_coverage = false;
  const char* label = nullptr;
};
Pipeline make_pipeline(const PipelineDesc& desc);
void destroy_pipeline(Pipeline pipeline);

// ---------------------------------------------------------------- passes
struct ColorAction {
  LoadAction load_action = LoadAction::Default;
  StoreAction store_action = StoreAction::Default;
  Color clear_value;
};
struct DepthAction {
  LoadAction load_action = LoadAction::Default;
  StoreAction store_action = StoreAction::Default;
  float clear_value = 1.0f;
};
struct PassAction {
  ColorAction colors[max_color_attachments];
  DepthAction depth;
};

// The frame targets a display hands over each frame: the colour view drawn
// into (multisampled when sample_count > 1), the single-sampled view it
// resolves into at the end of the pass (none when not multisampling), and the
// depth-stencil view.
struct Swapchain {
  int width = 0;
  int height = 0;
  int sample_count = 1;
  PixelFormat color_format = PixelFormat::BGRA8;
  PixelFormat depth_format = PixelFormat::DepthStencil;
  View color_view;
  View resolve_view;
  View depth_stencil_view;
};

struct Attachments {
  View colors[max_color_attachments];
  View resolves[max_color_attachments];
  View depth_stencil;
};

// OpenGL renders every pass into images (the display blits the final one to
// the window), so a swap-chain pass needs the swap chain's views.
struct Pass {
  PassAction action;
  Swapchain swapchain;     // used when attachments has no views
  Attachments attachments; // an off-screen pass
  const char* label = nullptr;
};
void begin_pass(const Pass& pass);
void apply_viewport(int x, int y, int width, int height);
void apply_scissor_rect(int x, int y, int width, int height);
void apply_pipeline(Pipeline pipeline);

struct Bindings {
  Buffer vertex_buffers[max_vertex_buffers];
  int vertex_buffer_offsets[max_vertex_buffers] = {};
  Buffer index_buffer;
  int index_buffer_offset = 0;
  View views[max_texture_slots];     // texture views by slot tN
  Sampler samplers[max_sampler_slots];  // by slot sN
};
void apply_bindings(const Bindings& bindings);
void apply_uniforms(int slot, Range data);  // slot bN; size must match the shader
// Draws nothing when instance_count or element_count is below 1, or when the
// pass, pipeline or any resource the draw reads is not valid.
void draw(int base_element, int element_count, int instance_count);
void end_pass();
void commit();

// ---------------------------------------------------------------- queries
struct PixelFormatInfo {
  bool sample = false;
  bool filter = false;
  bool render = false;
  bool blend = false;
  bool msaa = false;
  bool depth = false;
  bool compressed = false;
  int bytes_per_pixel = 0;  // 0 for compressed formats
};
PixelFormatInfo query_pixelformat(PixelFormat format);

ResourceState query_buffer_state(Buffer buffer);
ResourceState query_image_state(Image image);
ResourceState query_view_state(View view);
ResourceState query_sampler_state(Sampler sampler);
ResourceState query_shader_state(Shader shader);
ResourceState query_pipeline_state(Pipeline pipeline);

// Size in bytes of one mip level of a width x height image in a format
// (block-compressed formats round up to whole 4 x 4 blocks).
size_t mip_level_size(PixelFormat format, int width, int height);

// ---------------------------------------------------------------- timing
// GPU timestamps for the benchmark: write one at a point in the command
// stream, later ask without stalling whether it has arrived.
TimerQuery make_timer_query();
void destroy_timer_query(TimerQuery query);
void write_timestamp(TimerQuery query);
// True (and the time in nanoseconds) once the GPU has reached the timestamp.
bool timestamp_ready(TimerQuery query, uint64_t* nanoseconds);

// ---------------------------------------------------------------- cost breakdown
// For benchmark programs: while recording, every change of pipeline ends one
// stage and begins the next, named "<group>/<pipeline label>" (the group is
// set by mark_stage_group and stays until changed). Each stage boundary
// waits for the device to finish, so stages are measured one at a time and
// the frame runs slower than it otherwise would; never record outside a
// benchmark.
struct StageStatistics {
  std::string name;
  double device_ms = 0;     // elapsed device time of the stage
  uint64_t fragments = 0;   // fragment-shader invocations (0 without the statistics extension)
  uint64_t passed = 0;      // samples that passed the depth test and were kept (occlusion count)
  double cpu_ms = 0;        // process CPU time (all threads) of the stage, 0 without a clock
};
// cpu_clock: process CPU seconds (every thread, the rasteriser's included),
// or null.
void begin_stage_statistics(double (*cpu_clock)());
// Names the group of the stages that follow; harmless when not recording.
void mark_stage_group(const char* group);
// Ends the recording and returns one entry per stage name in order of first
// appearance, repeated stages summed.
std::vector<StageStatistics> end_stage_statistics();

// ---------------------------------------------------------------- frame hand-off
// Copies a single-sampled colour image to the window's default framebuffer,
// stretched to the given size (the software device renders smaller than the
// window). OpenGL only; the Direct3D backend presents its swap chain instead.
void blit_to_window(Image image, int window_width, int window_height);

}  // namespace gpu
