// Loading the runtime: every way it can fail gives its message (and, for
// the camera, status 5) instead of a crash; then the real runtime loads and
// a missing model is the runtime's own error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/error.h"
#include "sensing/inference_runtime.h"

namespace tidemere {
namespace {

std::string failure_of(const std::filesystem::path& library) {
  try {
    load_runtime(library);
  } catch (const Error& e) {
    return e.what();
  }
  return "loaded";
}

// One test, in order: the runtime is process-wide, so the failures must
// come before the successful load.
TEST(InferenceRuntime, FailuresFirstThenTheRealRuntime) {
  const auto folder = std::filesystem::temp_directory_path() / ("tidemere-ort-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "junk.so") << "not a library";

  EXPECT_EQ(failure_of(folder / "missing.so").rfind("dlopen: ", 0), 0u);
  EXPECT_EQ(failure_of(folder / "junk.so").rfind("dlopen: ", 0), 0u);
  EXPECT_EQ(failure_of("libm.so.6"), "dlsym: OrtGetApiBase");

  const InferenceRuntime& runtime = load_runtime(std::filesystem::path(TIDEMERE_BIN_DIR) / "inference/libonnxruntime.so.1");
  ASSERT_NE(runtime.api, nullptr);
  ASSERT_NE(runtime.env, nullptr);
  EXPECT_EQ(&load_runtime(folder / "missing.so"), &runtime);  // kept for the process

  try {
    create_session(runtime, folder / "no-model.onnx");
    ADD_FAILURE() << "a missing model made a session";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("(code "), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tidemere
