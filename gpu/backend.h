// The operations every backend of the graphics layer implements, as one
// list: each backend declares them in its own namespace (gpu::gl,
// gpu::d3d11) and gpu/gpu.cpp forwards the public calls of gpu.h to the
// backend that setup chose. setup, shutdown and mip_level_size are not in the
// list: the dispatcher handles them itself.
#pragma once

#include "gpu/gpu.h"

// Keeps the backend operations in one macro list, so that a signature is written once and every
// expansion follows it. The caller passes a macro X, which receives the result type, the name, the
// parenthesised parameters and the parenthesised argument names for each entry. Below, the list is
// expanded once per backend namespace into plain declarations, with setup and shutdown written out
// by hand beside it. Lines are joined before comments are removed, so a // comment inside the list
// would swallow the entries after it.
#define TIDEMERE_GPU_BACKEND_FUNCTIONS(X)                                                        \
  X(bool, isvalid, (), ())                                                                       \
  X(Backend, query_backend, (), ())                                                              \
  X(Buffer, make_buffer, (const BufferDesc& desc), (desc))                                       \
  X(void, update_buffer, (Buffer buffer, Range data), (buffer, data))                            \
  X(void, destroy_buffer, (Buffer buffer), (buffer))                                             \
  X(Image, make_image, (const ImageDesc& desc), (desc))                                          \
  X(void, destroy_image, (Image image), (image))                                                 \
  X(bool, read_image, (Image image, void* out, size_t out_size), (image, out, out_size))         \
  X(View, make_view, (const ViewDesc& desc), (desc))                                             \
  X(void, destroy_view, (View view), (view))                                                     \
  X(Sampler, make_sampler, (const SamplerDesc& desc), (desc))                                    \
  X(void, destroy_sampler, (Sampler sampler), (sampler))                                         \
  X(Shader, make_shader, (const ShaderDesc& desc), (desc))                                       \
  X(void, destroy_shader, (Shader shader), (shader))                                             \
  X(Pipeline, make_pipeline, (const PipelineDesc& desc), (desc))                                 \
  X(void, destroy_pipeline, (Pipeline pipeline), (pipeline))                                     \
  X(void, begin_pass, (const Pass& pass), (pass))                                                \
  X(void, apply_viewport, (int x, int y, int width, int height), (x, y, width, height))          \
  X(void, apply_scissor_rect, (int x, int y, int width, int height), (x, y, width, height))      \
  X(void, apply_pipeline, (Pipeline pipeline), (pipeline))                                       \
  X(void, apply_bindings, (const Bindings& bindings), (bindings))                                \
  X(void, apply_uniforms, (int slot, Range data), (slot, data))                                  \
  X(void, draw, (int base_element, int element_count, int instance_count),                       \
    (base_element, element_count, instance_count))                                               \
  X(void, end_pass, (), ())                                                                      \
  X(void, commit, (), ())                                                                        \
  X(PixelFormatInfo, query_pixelformat, (PixelFormat format), (format))                          \
  X(ResourceState, query_buffer_state, (Buffer buffer), (buffer))                                \
  X(ResourceState, query_image_state, (Image image), (image))                                    \
  X(ResourceState, query_view_state, (View view), (view))                                        \
  X(ResourceState, query_sampler_state, (Sampler sampler), (sampler))                            \
  X(ResourceState, query_shader_state, (Shader shader), (shader))                                \
  X(ResourceState, query_pipeline_state, (Pipeline pipeline), (pipeline))                        \
  X(TimerQuery, make_timer_query, (), ())                                                        \
  X(void, destroy_timer_query, (TimerQuery query), (query))                                      \
  X(void, write_timestamp, (TimerQuery query), (query))                                          \
  X(bool, timestamp_ready, (TimerQuery query, uint64_t* nanoseconds), (query, nanoseconds))      \
  X(void, begin_stage_statistics, (double (*cpu_clock)()), (cpu_clock))                          \
  X(void, mark_stage_group, (const char* group), (group))                                        \
  X(std::vector<StageStatistics>, end_stage_statistics, (), ())                                  \
  X(void, blit_to_window, (Image image, int window_width, int window_height),                    \
    (image, window_width, window_height))

// The parameters arrive with their parentheses, which keeps their commas from splitting the macro
// argument and lets them follow the name directly. The destroy_buffer entry becomes "void
// destroy_buffer(Buffer buffer);". The argument names go unused here; they serve expansions that
// write a call. The semicolon is part of this macro, so the list needs none between entries.
#define TIDEMERE_GPU_DECLARE(result, name, parameters, arguments) result name parameters;

namespace gpu::gl {
// Types such as Buffer are unqualified in the list and are looked up from this namespace outwards,
// so both backends share the same handle and descriptor types. A new entry is declared here at
// once, but a call to it links only when the backend also defines it with exactly this signature.
TIDEMERE_GPU_BACKEND_FUNCTIONS(TIDEMERE_GPU_DECLARE)
void setup(const Desc& desc);
// Written by hand, so a change to its signature has to be repeated in the Direct3D block below.
void shutdown();
}  // namespace gpu::gl

#ifdef _WIN32
namespace gpu::d3d11 {
// The same list gives this namespace the same signatures as gpu::gl. These declarations exist only
// where _WIN32 is defined, so code that relies on them needs the same condition.
TIDEMERE_GPU_BACKEND_FUNCTIONS(TIDEMERE_GPU_DECLARE)
void setup(const Desc& desc);
void shutdown();
}  // namespace gpu::d3d11
#endif
