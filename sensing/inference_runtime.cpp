/*
 * Opens the ONNX Runtime shared library by hand, takes its C function table from one exported
 * symbol, and wraps that table for creating sessions and running them. load_runtime comes first:
 * the InferenceRuntime it returns holds the table and environment that the other wrappers take as
 * their first argument. A failed runtime call becomes a thrown Error in check_status, which is why
 * create_session and run_session have catch blocks that release what they hold. Sessions and
 * memory infos are handed out as raw pointers, and the caller gives them back through the matching
 * release function.
 */
#include "sensing/inference_runtime.h"

#include <mutex>

#include <onnxruntime_c_api.h>

#include "platform/error.h"
#include "platform/executable_path.h"
#include "platform/shared_library.h"

namespace tidemere {
namespace {

// The API version the program is written against; newer runtimes still
// offer it.
constexpr uint32_t requested_api_version = 20;

std::mutex runtime_mutex;
InferenceRuntime runtime_state;
SharedLibrary runtime_library;

}  // namespace

std::filesystem::path default_runtime_path() {
  if (executable_path().empty()) throw Error("Cannot locate inference runtime");
  // Beside the executable in the build tree, under share/tidemere when
  // installed: wherever the program's data lives.
#ifdef _WIN32
  return data_folder() / "inference" / "onnxruntime.dll";
#else
  return data_folder() / "inference" / "libonnxruntime.so.1";
#endif
}

void check_status(const InferenceRuntime& runtime, OrtStatus* status) {
  if (!status) return;
  // The message belongs to the status, so text and code are copied out before ReleaseStatus.
  const std::string message = runtime.api->GetErrorMessage(status);
  const int code = static_cast<int>(runtime.api->GetErrorCode(status));
  runtime.api->ReleaseStatus(status);
  throw Error(message + " (code " + std::to_string(code) + ")");
}

const InferenceRuntime& load_runtime(const std::filesystem::path& library) {
  // The lock covers the whole load, so of two threads starting together the second waits and then
  // finds the api set. From then on `library` is ignored, whatever path it names.
  std::lock_guard<std::mutex> lock(runtime_mutex);
  if (runtime_state.api) return runtime_state;
  const std::filesystem::path path = library.empty() ? default_runtime_path() : library;
  std::string reason;
  SharedLibrary handle = load_shared_library(path, &reason);
  if (!handle.handle) throw Error("dlopen: " + reason);
  using GetApiBase = const OrtApiBase* (*)();
  auto get_base = reinterpret_cast<GetApiBase>(library_symbol(handle, "OrtGetApiBase"));
  if (!get_base) {
    release_shared_library(handle);
    throw Error("dlsym: OrtGetApiBase");
  }
  // GetApi gives null when the runtime does not offer the requested version.
  const OrtApi* api = get_base()->GetApi(requested_api_version);
  if (!api) {
    release_shared_library(handle);
    throw Error("Incompatible inference runtime");
  }
  // Built in a local and stored only after the three calls below succeed. A throw from one of them
  // leaves runtime_state.api null, so the next call starts over.
  InferenceRuntime made{api, nullptr};
  check_status(made, api->CreateEnv(ORT_LOGGING_LEVEL_ERROR, "Tidemere", &made.env));
  check_status(made, api->SetLanguageProjection(made.env, ORT_PROJECTION_CPLUSPLUS));
  check_status(made, api->DisableTelemetryEvents(made.env));
  // The library stays loaded for the rest of the process: sessions of any
  // camera run may still be alive when another starts.
  runtime_library = handle;
  runtime_state = made;
  return runtime_state;
}

OrtSession* create_session(const InferenceRuntime& runtime, const std::filesystem::path& model) {
  const OrtApi* api = runtime.api;
  OrtSessionOptions* options = nullptr;
  // Outside the try block because a failure here leaves no options to release.
  check_status(runtime, api->CreateSessionOptions(&options));
  OrtSession* session = nullptr;
  try {
    check_status(runtime, api->SetIntraOpNumThreads(options, 1));
    check_status(runtime, api->SetInterOpNumThreads(options, 1));
    check_status(runtime, api->AddSessionConfigEntry(options, "session.intra_op.allow_spinning", "0"));
    check_status(runtime, api->SetSessionGraphOptimizationLevel(options, ORT_ENABLE_ALL));
    check_status(runtime, api->CreateSession(runtime.env, model.c_str(), options, &session));
  } catch (...) {
    api->ReleaseSessionOptions(options);
    throw;
  }
  // The options are needed only while the session is being created, so they go on success as well
  // as on failure.
  api->ReleaseSessionOptions(options);
  return session;
}

// Takes the pointer by reference and clears it, so a repeated call, or one on a session that was
// never made, does nothing.
void release_session(const InferenceRuntime& runtime, OrtSession*& session) {
  if (session) runtime.api->ReleaseSession(session);
  session = nullptr;
}

OrtMemoryInfo* create_cpu_memory_info(const InferenceRuntime& runtime) {
  OrtMemoryInfo* info = nullptr;
  check_status(runtime, runtime.api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &info));
  return info;
}

void release_memory_info(const InferenceRuntime& runtime, OrtMemoryInfo*& info) {
  if (info) runtime.api->ReleaseMemoryInfo(info);
  info = nullptr;
}

std::vector<std::vector<float>> run_session(const InferenceRuntime& runtime, OrtSession* session, OrtMemoryInfo* memory,
                                            const char* input_name, void* input, size_t input_bytes,
                                            TensorElement element, const std::vector<int64_t>& shape,
                                            const std::vector<const char*>& output_names) {
  const OrtApi* api = runtime.api;
  OrtValue* in = nullptr;
  const ONNXTensorElementDataType type =
      element == TensorElement::float32 ? ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT : ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32;
  // The tensor wraps `input` without copying it, so the buffer must stay valid until Run returns
  // and input_bytes must cover the shape: [1, 3] in float32 needs 12 bytes.
  check_status(runtime, api->CreateTensorWithDataAsOrtValue(memory, input, input_bytes, shape.data(), shape.size(),
                                                            type, &in));
  // Null entries ask the runtime to allocate the outputs itself. Entries still null after a failed
  // Run are skipped by release_outputs.
  std::vector<OrtValue*> out(output_names.size(), nullptr);
  OrtStatus* status =
      api->Run(session, nullptr, &input_name, &in, 1, output_names.data(), output_names.size(), out.data());
  // Released before the status is looked at, so the input value is freed whether or not Run
  // succeeded. The status itself is checked inside the try block, where a throw also frees the
  // outputs.
  api->ReleaseValue(in);
  std::vector<std::vector<float>> values;
  auto release_outputs = [&] {
    for (OrtValue* v : out)
      if (v) api->ReleaseValue(v);
  };
  try {
    check_status(runtime, status);
    for (OrtValue* v : out) {
      OrtTensorTypeAndShapeInfo* info = nullptr;
      check_status(runtime, api->GetTensorTypeAndShape(v, &info));
      size_t count = 0;
      ONNXTensorElementDataType out_type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
      // The second query runs only if the first succeeded, and info is released before a failure
      // of either is thrown.
      status = api->GetTensorShapeElementCount(info, &count);
      if (!status) status = api->GetTensorElementType(info, &out_type);
      api->ReleaseTensorTypeAndShapeInfo(info);
      check_status(runtime, status);
      if (out_type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) throw Error("Model output is not float");
      float* data = nullptr;
      check_status(runtime, api->GetTensorMutableData(v, reinterpret_cast<void**>(&data)));
      values.emplace_back(data, data + count);
    }
  } catch (...) {
    release_outputs();
    throw;
  }
  release_outputs();
  return values;
}

std::vector<float> run_single(const InferenceRuntime& runtime, OrtSession* session, OrtMemoryInfo* memory,
                              const char* input_name, void* input, size_t input_bytes, TensorElement element,
                              const std::vector<int64_t>& shape, const char* output_name) {
  // front() refers into a temporary, so the move takes over its buffer before the temporary is
  // destroyed. One output name gives exactly one entry.
  return std::move(
      run_session(runtime, session, memory, input_name, input, input_bytes, element, shape, {output_name}).front());
}

}  // namespace tidemere
