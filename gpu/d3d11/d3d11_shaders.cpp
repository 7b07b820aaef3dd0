// Shader programs of the Direct3D 11 backend: HLSL compiled at run time by
// the system's compiler (d3dcompiler_47.dll, loaded on first use), in place
// of the GLSL the callers name.
//
// Slots: a uniform block named in the description is read from the register
// of the cbuffer of that name, a texture-sampler pair named X from the
// registers of the texture X and the sampler _X_sampler (the names the
// cross-compiler gives a combined GLSL sampler); unnamed entries use their
// slot numbers as registers.
#include <d3d11shader.h>
#include <d3dcompiler.h>

#include <cstring>
#include <regex>
#include <string>

#include "gpu/d3d11/d3d11.h"
#include "gpu/d3d11/d3d11_backend.h"

namespace gpu::d3d11 {

namespace {

using CompileFunction = HRESULT(WINAPI*)(LPCVOID, SIZE_T, LPCSTR, const D3D_SHADER_MACRO*, ID3DInclude*, LPCSTR,
                                         LPCSTR, UINT, UINT, ID3DBlob**, ID3DBlob**);

using ReflectFunction = HRESULT(WINAPI*)(LPCVOID, SIZE_T, REFIID, void**);

// The static is initialised on the first call, so the load is tried once and a failure is
// remembered as null. The module is not freed, which keeps the function pointers taken from it
// usable.
HMODULE compiler_module() {
  static HMODULE module = LoadLibraryW(L"d3dcompiler_47.dll");
  return module;
}

CompileFunction compiler() {
  HMODULE module = compiler_module();
  return module ? reinterpret_cast<CompileFunction>(reinterpret_cast<void*>(GetProcAddress(module, "D3DCompile")))
                : nullptr;
}

// The byte size of a constant buffer as the compiled program declares it;
// 0 when the program has no such buffer or the compiler cannot tell.
size_t reflected_block_size(const std::vector<uint8_t>& code, const char* name) {
  HMODULE module = compiler_module();
  auto reflect = module ? reinterpret_cast<ReflectFunction>(reinterpret_cast<void*>(GetProcAddress(module, "D3DReflect")))
                        : nullptr;
  ID3D11ShaderReflection* reflection = nullptr;
  // A null name gives 0, so make_shader's size check lets unnamed uniform blocks through.
  if (!reflect || !name || FAILED(reflect(code.data(), code.size(), IID_ID3D11ShaderReflection,
                                          reinterpret_cast<void**>(&reflection))))
    return 0;
  size_t size = 0;
  D3D11_SHADER_BUFFER_DESC desc{};
  // For an unknown name Direct3D returns a placeholder object rather than null, and its GetDesc
  // fails; that failure is what leaves the size at 0. The buffer belongs to the reflection object
  // and is not released by itself.
  ID3D11ShaderReflectionConstantBuffer* buffer = reflection->GetConstantBufferByName(name);
  if (buffer && SUCCEEDED(buffer->GetDesc(&desc))) size = desc.Size;
  reflection->Release();
  return size;
}

// Holds the caller's pointers, not copies of the texts, so the strings given to register_stage
// must outlive the registry. Only the bytecode is owned here.
struct RegisteredStage {
  const char* glsl = nullptr;
  const char* hlsl = nullptr;
  bool vertex = false;
  const char* program = nullptr;
  std::vector<uint8_t> code;  // compiled once, kept for every set-up
};

// Built on first use, so stages may be registered during static initialisation. Adding a stage can
// move the vector's elements, so a RegisteredStage pointer must not be kept across register_stage.
std::vector<RegisteredStage>& registry() {
  static std::vector<RegisteredStage> stages;
  return stages;
}

// The latest registration of a GLSL text (the same pointer, else the same
// text) counts.
RegisteredStage* registered(const char* glsl) {
  std::vector<RegisteredStage>& stages = registry();
  // Both passes run backwards to find the latest entry first. A pointer match anywhere in the list
  // wins over a text match, even if the text match was registered later.
  for (auto s = stages.rbegin(); s != stages.rend(); ++s)
    if (s->glsl == glsl) return &*s;
  for (auto s = stages.rbegin(); s != stages.rend(); ++s)
    if (std::strcmp(s->glsl, glsl) == 0) return &*s;
  return nullptr;
}

// Compiles a registered stage once; programs that share a stage share its
// bytecode.
bool compile_registered(RegisteredStage& stage, std::string* messages = nullptr) {
  // Empty code means not compiled yet or failed, so a stage that failed is compiled again on the
  // next call.
  if (!stage.code.empty()) return true;
  for (const RegisteredStage& other : registry()) {
    if (&other != &stage && !other.code.empty() && std::strcmp(other.hlsl, stage.hlsl) == 0) {
      stage.code = other.code;
      return true;
    }
  }
  stage.code = compile_hlsl(stage.hlsl, stage.vertex ? "vs_5_0" : "ps_5_0", stage.program, messages);
  return !stage.code.empty();
}

bool is_glsl(const char* source) {
  while (*source == ' ' || *source == '\t' || *source == '\r' || *source == '\n') ++source;
  // Only blanks may come before the version line. A text that opens with a comment is therefore
  // taken for HLSL and goes straight to the compiler.
  return std::strncmp(source, "#version", 8) == 0;
}

// The HLSL of one stage and its bytecode; false with a message logged when
// there is none.
bool stage_code(const char* source, bool vertex, const char* label, std::string* hlsl, std::vector<uint8_t>* code) {
  const char* stage_name = vertex ? "vertex" : "fragment";
  // HLSL passed in directly is compiled on each call; the sharing of bytecode applies to
  // registered stages.
  if (!is_glsl(source)) {
    *hlsl = source;
    *code = compile_hlsl(source, vertex ? "vs_5_0" : "ps_5_0", label);
    return !code->empty();
  }
  RegisteredStage* s = registered(source);
  if (!s) {
    log("shader '%s': the %s stage has no HLSL counterpart", label, stage_name);
    return false;
  }
  // The result can be ignored because the return below tests the bytecode itself, and compile_hlsl
  // has already logged the reason. The target profile comes from the registration; the vertex
  // argument only words the message above.
  compile_registered(*s);
  *hlsl = s->hlsl;
  *code = s->code;
  return !code->empty();
}

// The register number of a declaration "<keyword...> name : register(<kind>N)".
int find_register(const std::string& hlsl, const std::string& name, char kind) {
  // Finds 2 for the name Params in "cbuffer Params : register(b2)". The leading blank or > stops
  // tex from matching inside my_tex while still allowing Texture2D<float4>tex. The name enters the
  // pattern unescaped, so it must be a plain identifier.
  const std::regex pattern("[\\s>]" + name + "\\s*:\\s*register\\(" + std::string(1, kind) + "([0-9]+)\\)");
  std::smatch match;
  // The result is -1 both for a missing name and for a declaration without an explicit register of
  // this kind.
  if (!std::regex_search(hlsl, match, pattern)) return -1;
  return std::stoi(match[1].str());
}

// The TEXCOORD indices the vertex stage reads (its attribute numbers).
std::vector<int> reflected_vertex_inputs(const std::vector<uint8_t>& code) {
  HMODULE module = compiler_module();
  auto reflect = module ? reinterpret_cast<ReflectFunction>(reinterpret_cast<void*>(GetProcAddress(module, "D3DReflect")))
                        : nullptr;
  ID3D11ShaderReflection* reflection = nullptr;
  std::vector<int> inputs;
  // An empty list can thus mean that reflection was unavailable, not just that the stage reads no
  // attributes.
  if (!reflect || FAILED(reflect(code.data(), code.size(), IID_ID3D11ShaderReflection,
                                 reinterpret_cast<void**>(&reflection))))
    return inputs;
  D3D11_SHADER_DESC desc{};
  if (SUCCEEDED(reflection->GetDesc(&desc))) {
    for (UINT i = 0; i < desc.InputParameters; ++i) {
      D3D11_SIGNATURE_PARAMETER_DESC p{};
      // Inputs such as SV_VertexID carry a system value type and come from no vertex buffer, so
      // they are skipped. HLSL semantics ignore case, hence the comparison. Inputs TEXCOORD0 and
      // TEXCOORD2 give {0, 2}.
      if (SUCCEEDED(reflection->GetInputParameterDesc(i, &p)) && p.SystemValueType == D3D_NAME_UNDEFINED &&
          p.SemanticName && _stricmp(p.SemanticName, "TEXCOORD") == 0)
        inputs.push_back(static_cast<int>(p.SemanticIndex));
    }
  }
  reflection->Release();
  return inputs;
}

}  // namespace

std::vector<uint8_t> compile_hlsl(const char* source, const char* target, const char* label,
                                  std::string* messages_out) {
  // Returns the bytecode, or an empty vector on failure. messages_out is written only when the
  // compiler ran and failed; without the library it is left as it was.
  CompileFunction compile = compiler();
  if (!compile) {
    log("shader '%s': d3dcompiler_47.dll is missing", label);
    return {};
  }
  ID3DBlob* code = nullptr;
  ID3DBlob* messages = nullptr;
  // The entry point must be called main. No include handler is passed, so a source that uses
  // #include does not compile. The label serves as the file name in the compiler's messages.
  const HRESULT hr = compile(source, std::strlen(source), label, nullptr, nullptr, "main", target,
                             0, 0, &code, &messages);
  std::vector<uint8_t> bytes;
  if (SUCCEEDED(hr) && code) {
    const auto* begin = static_cast<const uint8_t*>(code->GetBufferPointer());
    bytes.assign(begin, begin + code->GetBufferSize());
  } else {
    // The blob's text ends in a zero byte and often a newline, which are trimmed so that the log
    // line stays whole.
    std::string text = messages ? std::string(static_cast<const char*>(messages->GetBufferPointer()),
                                              messages->GetBufferSize())
                                : std::string();
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    log("shader '%s': %s stage does not compile (0x%08lx): %s", label,
        target[0] == 'v' ? "vertex" : "fragment", static_cast<unsigned long>(hr), text.c_str());
    if (messages_out) *messages_out = text;
  }
  // Both blobs are released on either path, since a successful compile can also return warnings.
  // The bytecode has been copied by now.
  release(code);
  release(messages);
  return bytes;
}

void register_stage(const char* glsl, const char* hlsl, bool vertex, const char* program) {
  // Entries are not replaced: registering the same GLSL again adds another one, and registered()
  // prefers the newest.
  registry().push_back({glsl, hlsl, vertex, program, {}});
}

// Stops at the first stage that fails. Stages compiled earlier return at once, so calling this
// again costs little, and make_shader later reuses the bytecode.
bool compile_registered_stages(std::string* failure) {
  for (RegisteredStage& s : registry()) {
    std::string messages;
    if (!compile_registered(s, &messages)) {
      if (failure)
        *failure = std::string(s.program) + (s.vertex ? " vertex stage" : " fragment stage") + ": " + messages;
      return false;
    }
  }
  return true;
}

Shader make_shader(const ShaderDesc& desc) {
  Device& d = device();
  if (!d.valid) return {};
  const uint32_t id = allocate_slot(d.shaders, "shader", log);
  if (!id) return {};
  auto* slot = d.shaders.slot(id);
  const char* label = label_of(desc.label);
  if (!desc.vertex_source || !desc.fragment_source) {
    log("shader '%s': a stage has no source", label);
    slot->state = ResourceState::Failed;
    return {id};
  }
  ShaderRecord& shader = slot->item;
  // The HLSL texts are kept for the register searches below. The vertex bytecode goes into the
  // record because Direct3D needs it to create an input layout, while the fragment bytecode is
  // dropped on return.
  std::string vertex_hlsl, fragment_hlsl;
  std::vector<uint8_t> fragment_code;
  bool ok = stage_code(desc.vertex_source, true, label, &vertex_hlsl, &shader.vertex_code) &&
            stage_code(desc.fragment_source, false, label, &fragment_hlsl, &fragment_code);
  if (ok) {
    // The pixel shader is attempted only after the vertex shader succeeded. If it is refused, the
    // vertex shader already in the record is released at the end.
    ok = SUCCEEDED(d.device->CreateVertexShader(shader.vertex_code.data(), shader.vertex_code.size(), nullptr,
                                                &shader.vertex)) &&
         SUCCEEDED(d.device->CreatePixelShader(fragment_code.data(), fragment_code.size(), nullptr, &shader.pixel));
    if (!ok) log("shader '%s': the device refused the compiled program", label);
    if (ok) shader.vertex_inputs = reflected_vertex_inputs(shader.vertex_code);
  }
  for (const ShaderUniformBlock& block : desc.uniform_blocks) {
    // A negative slot marks an unused entry of the description. After an earlier failure the loop
    // merely runs through.
    if (!ok || block.slot < 0) continue;
    if (block.slot >= max_uniform_slots || block.size == 0) {
      log("shader '%s': uniform block slot b%d out of range", label, block.slot);
      ok = false;
      break;
    }
    const std::string& hlsl = block.stage == ShaderStage::Vertex ? vertex_hlsl : fragment_hlsl;
    const int reg = block.name ? find_register(hlsl, block.name, 'b') : block.slot;
    // Only a named block can get here, as an unnamed one uses its non-negative slot number. A
    // missing block is no error: its slot stays unused unless the other stage fills it.
    if (reg < 0) {
      // A block the compiler dropped is only worth a note for a full program.
      if (!desc.specialised) log("shader '%s': uniform block '%s' is not in the program", label, block.name);
      continue;
    }
    // Constant buffers are sized in 16-byte steps, so the declared size is rounded up before
    // comparing: 20 bytes become 35 / 16 * 16 = 32. A needed size of 0, when nothing could be
    // reflected, passes.
    const size_t declared = (block.size + 15) / 16 * 16;
    const size_t needed =
        reflected_block_size(block.stage == ShaderStage::Vertex ? shader.vertex_code : fragment_code, block.name);
    if (needed > declared) {
      log("shader '%s': uniform block '%s' is %zu bytes in the program, %zu declared", label, block.name, needed,
          block.size);
      ok = false;
      break;
    }
    ShaderBlock& b = shader.blocks[static_cast<size_t>(block.slot)];
    // The vertex and fragment stages may both name this slot. They share one record with a
    // register for each stage, so their sizes have to agree.
    if (b.used && b.size != block.size) {
      log("shader '%s': uniform block slot b%d declared with two sizes", label, block.slot);
      ok = false;
      break;
    }
    b.used = true;
    b.size = block.size;
    (block.stage == ShaderStage::Vertex ? b.vertex_register : b.fragment_register) = reg;
  }
  for (const ShaderTextureSamplerPair& pair : desc.pairs) {
    if (!ok || pair.texture_slot < 0) continue;
    if (pair.texture_slot >= max_texture_slots || pair.sampler_slot < 0 || pair.sampler_slot >= max_sampler_slots) {
      log("shader '%s': texture-sampler pair out of range", label);
      ok = false;
      break;
    }
    const std::string& hlsl = pair.stage == ShaderStage::Vertex ? vertex_hlsl : fragment_hlsl;
    // The last two fields are the registers, which start out as the slot numbers and are replaced
    // below when the pair has a name.
    ShaderPair p{pair.stage, pair.texture_slot, pair.sampler_slot, pair.texture_slot, pair.sampler_slot};
    if (pair.name) {
      p.texture_register = find_register(hlsl, pair.name, 't');
      p.sampler_register = find_register(hlsl, std::string("_") + pair.name + "_sampler", 's');
      // Both halves must be found; a pair with one register missing is left out, and the shader
      // stays usable.
      if (p.texture_register < 0 || p.sampler_register < 0) {
        if (!desc.specialised) log("shader '%s': texture-sampler pair '%s' is not in the program", label, pair.name);
        continue;
      }
    }
    shader.pairs.push_back(p);
  }
  // Releases whatever was created before the failure. The slot keeps the Failed state until
  // destroy_shader frees it.
  if (!ok) {
    release(shader.vertex);
    release(shader.pixel);
  }
  slot->state = ok ? ResourceState::Valid : ResourceState::Failed;
  return {id};
}

void destroy_shader(Shader handle) {
  Device& d = device();
  if (auto* slot = d.shaders.slot(handle.id)) {
    release(slot->item.vertex);
    release(slot->item.pixel);
    d.shaders.release(handle.id);
  }
}

}  // namespace gpu::d3d11
