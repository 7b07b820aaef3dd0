// The test programs in HLSL for the Direct3D 11 runs, written by hand in the
// plain subset that every HLSL compiler this project meets accepts (Wine's
// among them: no calls to functions of our own, no packing offsets, no
// conditional operator, no literal suffixes). Each replaces the
// cross-compiled HLSL of the same program, with the same registers and the
// same TEXCOORD semantics.
#ifdef _WIN32
#include "gpu/d3d11/d3d11.h"
#include "gpu_test_shaders/depth_value.h"
#include "gpu_test_shaders/sample_at.h"
#include "gpu_test_shaders/sample_texture.h"
#include "gpu_test_shaders/shared_block.h"
#include "gpu_test_shaders/solid.h"
#include "gpu_test_shaders/two_samplers.h"
#include "gpu_test_shaders/two_targets.h"
#include "gpu_test_shaders/uniform_probe.h"

namespace tidemere::test {

namespace {

// One triangle covers the screen without a vertex buffer. Ids 0, 1 and 2 give uv (0, 0), (2, 0)
// and (0, 2), hence positions (-1, 1), (3, 1) and (-1, -3); what lies outside is clipped. Turning
// y over puts uv (0, 0) at the top left.
const char* const fullscreen_vert = R"hlsl(
struct Varyings {
  float2 uv : TEXCOORD0;
  float4 position : SV_Position;
};
Varyings main(uint id : SV_VertexID) {
  Varyings o;
  float2 u = float2(float((int(id) & 1) * 2), float(int(id) & 2));
  o.uv = u;
  o.position = float4(2.0 * u.x - 1.0, 1.0 - 2.0 * u.y, 0.5, 1.0);
  return o;
}
)hlsl";

const char* const sample_texture_frag = R"hlsl(
Texture2D<float4> source_map : register(t0);
SamplerState _source_map_sampler : register(s0);
float4 main(float2 uv : TEXCOORD0) : SV_Target0 { return source_map.Sample(_source_map_sampler, uv); }
)hlsl";

// Ignores the interpolated uv and reads the same point for every pixel, so the whole target shows
// one sample.
const char* const sample_at_frag = R"hlsl(
cbuffer sample_point : register(b0) {
  float4 at;
};
Texture2D<float4> source_map : register(t0);
SamplerState _source_map_sampler : register(s0);
float4 main(float2 uv : TEXCOORD0) : SV_Target0 { return source_map.Sample(_source_map_sampler, at.xy); }
)hlsl";

// Only red carries the depth; green and blue are fixed at 0 so that nothing else can be mistaken
// for it.
const char* const depth_value_frag = R"hlsl(
Texture2D<float4> depth_map : register(t0);
SamplerState _depth_map_sampler : register(s0);
float4 main(float2 uv : TEXCOORD0) : SV_Target0 {
  return float4(depth_map.Sample(_depth_map_sampler, uv).x, 0.0, 0.0, 1.0);
}
)hlsl";

// The three TEXCOORD numbers are the vertex attributes in order: position, colour and instance
// offset. The offset is added in clip space and w is set to 1, so no perspective divide changes
// the result.
const char* const solid_vert = R"hlsl(
struct Varyings {
  float4 color : TEXCOORD0;
  float4 position : SV_Position;
};
Varyings main(float4 position : TEXCOORD0, float4 vertex_color : TEXCOORD1, float2 instance_offset : TEXCOORD2) {
  Varyings o;
  o.color = vertex_color;
  o.position = float4(position.xy + instance_offset, position.z, 1.0);
  return o;
}
)hlsl";

const char* const solid_frag = R"hlsl(
float4 main(float4 color : TEXCOORD0) : SV_Target0 { return color; }
)hlsl";

// The point lies outside the texture: a clamping sampler reads it at u = 1, a repeating one at u =
// 0.25. The weight k is 0 for uv.x below 0.5 and 1 from there on, which shows the first map on the
// left half and the second on the right without a conditional.
const char* const two_samplers_frag = R"hlsl(
Texture2D<float4> clamped_map : register(t0);
SamplerState _clamped_map_sampler : register(s0);
Texture2D<float4> repeated_map : register(t1);
SamplerState _repeated_map_sampler : register(s1);
float4 main(float2 uv : TEXCOORD0) : SV_Target0 {
  float2 outside = float2(3.25, 0.25);
  float4 left = clamped_map.Sample(_clamped_map_sampler, outside);
  float4 right = repeated_map.Sample(_repeated_map_sampler, outside);
  float k = floor(uv.x + 0.5);
  return left * (1.0 - k) + right * k;
}
)hlsl";

const char* const two_targets_frag = R"hlsl(
struct Targets {
  float4 first : SV_Target0;
  float4 second : SV_Target1;
};
Targets main(float2 uv : TEXCOORD0) {
  Targets o;
  o.first = float4(1.0, 0.0, 0.0, 0.5);
  o.second = float4(0.0, 1.0, 0.0, 0.5);
  return o;
}
)hlsl";

// The first two values move the triangle in clip space, where 2 is the full width of the target.
// The other two are passed on unchanged; as all three corners carry the same pair, interpolation
// leaves it constant.
const char* const uniform_probe_vert = R"hlsl(
cbuffer shift_frame : register(b0) {
  float4 shift;
};
struct Varyings {
  float2 shown : TEXCOORD0;
  float4 position : SV_Position;
};
Varyings main(uint id : SV_VertexID) {
  Varyings o;
  float2 u = float2(float((int(id) & 1) * 2), float(int(id) & 2));
  o.shown = shift.zw;
  o.position = float4(2.0 * u.x - 1.0 + shift.x, 1.0 - 2.0 * u.y + shift.y, 0.5, 1.0);
  return o;
}
)hlsl";

// Shows the block's contents as colours, one part per pixel column. The members lie at bytes 0, 8,
// 16, 28, 32 and 96, with the matrix filling 32 to 95; row_major makes m[0] the first 16 bytes of
// it and m[3] the last. In column 2 the weight of part 2 is 1 - 0 = 1, its neighbours get 1 - 1 =
// 0, and those further off go negative and are held at 0.
const char* const uniform_probe_frag = R"hlsl(
cbuffer probe_frame : register(b1) {
  float scalar;
  float pad;  // std140 places pair at byte 8
  float2 pair;
  float3 trio;
  float tail;
  row_major float4x4 m;
  float4 last;
};
float4 main(float2 shown : TEXCOORD0, float4 frag_coord : SV_Position) : SV_Target0 {
  float column = floor(frag_coord.x);
  float4 parts[6];
  parts[0] = float4(scalar, pair, tail);
  parts[1] = float4(trio, 1.0);
  parts[2] = m[0];
  parts[3] = m[3];
  parts[4] = last;
  parts[5] = float4(shown, 0.0, 1.0);
  // Column i takes part i (weights 1 there, 0 elsewhere; the last part
  // covers every column from 5 on).
  float4 color = float4(0.0, 0.0, 0.0, 0.0);
  color += parts[0] * max(0.0, 1.0 - column * column);
  color += parts[1] * max(0.0, 1.0 - (column - 1.0) * (column - 1.0));
  color += parts[2] * max(0.0, 1.0 - (column - 2.0) * (column - 2.0));
  color += parts[3] * max(0.0, 1.0 - (column - 3.0) * (column - 3.0));
  color += parts[4] * max(0.0, 1.0 - (column - 4.0) * (column - 4.0));
  color += parts[5] * min(1.0, max(0.0, column - 4.0));
  return color;
}
)hlsl";

// Both stages declare the same block but use different parts of it: x scales the triangle here and
// yzw is the colour below. At x = 1 the target is covered, and at 0 the triangle shrinks to a
// point and draws nothing.
const char* const shared_block_vert = R"hlsl(
cbuffer shared_frame : register(b0) {
  float4 value;
};
float4 main(uint id : SV_VertexID) : SV_Position {
  float2 u = float2(float((int(id) & 1) * 2), float(int(id) & 2));
  return float4((2.0 * u.x - 1.0) * value.x, (1.0 - 2.0 * u.y) * value.x, 0.5, 1.0);
}
)hlsl";

// Takes no uv, since the vertex stage it is paired with outputs a position alone.
const char* const shared_block_frag = R"hlsl(
cbuffer shared_frame : register(b0) {
  float4 value;
};
float4 main() : SV_Target0 { return float4(value.yzw, 1.0); }
)hlsl";

}  // namespace

// Ties the GLSL source of each stage to the HLSL that stands in for it, so tests can name the GLSL
// on either backend. A new test program needs a row here to have its handwritten HLSL used.
void register_test_hlsl() {
  struct Program {
    const char* glsl_vertex;
    const char* glsl_fragment;
    const char* hlsl_vertex;
    const char* hlsl_fragment;
    const char* name;
  };
  // Five of the programs share fullscreen_vert; the other three have vertex stages of their own
  // because they read a block or vertex attributes there.
  const Program programs[] = {
      {shaders::sample_texture_vertex, shaders::sample_texture_fragment, fullscreen_vert, sample_texture_frag,
       "sample_texture"},
      {shaders::sample_at_vertex, shaders::sample_at_fragment, fullscreen_vert, sample_at_frag, "sample_at"},
      {shaders::depth_value_vertex, shaders::depth_value_fragment, fullscreen_vert, depth_value_frag, "depth_value"},
      {shaders::solid_vertex, shaders::solid_fragment, solid_vert, solid_frag, "solid"},
      {shaders::two_samplers_vertex, shaders::two_samplers_fragment, fullscreen_vert, two_samplers_frag,
       "two_samplers"},
      {shaders::two_targets_vertex, shaders::two_targets_fragment, fullscreen_vert, two_targets_frag, "two_targets"},
      {shaders::shared_block_vertex, shaders::shared_block_fragment, shared_block_vert, shared_block_frag,
       "shared_block"},
      {shaders::uniform_probe_vertex, shaders::uniform_probe_fragment, uniform_probe_vert, uniform_probe_frag,
       "uniform_probe"},
  };
  for (const Program& p : programs) {
    // The flag tells the vertex stage from the fragment stage; both go under the program's one
    // name.
    gpu::d3d11::register_stage(p.glsl_vertex, p.hlsl_vertex, true, p.name);
    gpu::d3d11::register_stage(p.glsl_fragment, p.hlsl_fragment, false, p.name);
  }
}

}  // namespace tidemere::test
#endif
