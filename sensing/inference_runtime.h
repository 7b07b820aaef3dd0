// The neural-network runtime, loaded at run time from the program's own
// `inference` folder. One runtime, API table and environment per process,
// made on first use; sessions are made per camera run and run on one thread
// each without spinning, so recognition never competes with rendering.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct OrtApi;
struct OrtEnv;
struct OrtSession;
struct OrtMemoryInfo;
struct OrtStatus;

namespace tidemere {

struct InferenceRuntime {
  const OrtApi* api = nullptr;
  OrtEnv* env = nullptr;
};

// The runtime library the program loads: inference/libonnxruntime.so.1 in
// the program's data folder (beside the executable in the build tree).
std::filesystem::path default_runtime_path();

// Loads the runtime once per process (thread-safe) from `library`, or from
// the default path when empty. Throws tidemere::Error: "Cannot locate
// inference runtime" (no executable path), "dlopen: <reason>" (the library
// does not load), "dlsym: OrtGetApiBase" (not a runtime), "Incompatible
// inference runtime" (it does not offer API version 20). A failed load is
// retried by the next call; a loaded runtime is kept until the process ends.
const InferenceRuntime& load_runtime(const std::filesystem::path& library = {});

// Throws the runtime's message and code when the status is an error (and
// releases the status); does nothing for success.
void check_status(const InferenceRuntime& runtime, OrtStatus* status);

// A session on one model file: one intra-op and one inter-op thread, no
// spinning, every graph optimisation.
OrtSession* create_session(const InferenceRuntime& runtime, const std::filesystem::path& model);
void release_session(const InferenceRuntime& runtime, OrtSession*& session);

OrtMemoryInfo* create_cpu_memory_info(const InferenceRuntime& runtime);
void release_memory_info(const InferenceRuntime& runtime, OrtMemoryInfo*& info);

enum class TensorElement { float32, int32 };

// Runs a session with one input over caller-owned memory and returns the
// float values of each named output (copied out; the runtime's values are
// released).
std::vector<std::vector<float>> run_session(const InferenceRuntime& runtime, OrtSession* session, OrtMemoryInfo* memory,
                                            const char* input_name, void* input, size_t input_bytes,
                                            TensorElement element, const std::vector<int64_t>& shape,
                                            const std::vector<const char*>& output_names);

// The same for one output.
std::vector<float> run_single(const InferenceRuntime& runtime, OrtSession* session, OrtMemoryInfo* memory,
                              const char* input_name, void* input, size_t input_bytes, TensorElement element,
                              const std::vector<int64_t>& shape, const char* output_name);

}  // namespace tidemere
