// Where the program finds itself and its run-time libraries on Windows.
#include <gtest/gtest.h>

#include "platform/executable_path.h"
#include "platform/shared_library.h"

namespace tidemere {
namespace {

// Compares the path with the name this test is built under, so renaming the test's target means
// changing the text here too.
TEST(SystemPaths, ExecutableIsThisTest) {
  const std::filesystem::path path = executable_path();
  ASSERT_TRUE(path.is_absolute());
  EXPECT_EQ(path.filename(), "platform_windows_system_paths_test.exe");
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(executable_folder(), path.parent_path());
}

// Follows a library from loading to release. An unknown symbol gives null and leaves the library
// usable, and the release clears the handle in the caller's object, so a stale handle cannot be
// used by mistake.
TEST(SystemPaths, InferenceRuntimeLoadsByFullPathAndExportsItsEntry) {
  const std::filesystem::path dll = std::filesystem::path(TIDEMERE_BIN_DIR) / "inference" / "onnxruntime.dll";
  ASSERT_TRUE(std::filesystem::exists(dll));
  std::string error;
  SharedLibrary library = load_shared_library(dll, &error);
  ASSERT_NE(library.handle, nullptr) << error;
  EXPECT_NE(library_symbol(library, "OrtGetApiBase"), nullptr);
  EXPECT_EQ(library_symbol(library, "NoSuchEntryPoint"), nullptr);
  release_shared_library(library);
  EXPECT_EQ(library.handle, nullptr);
}

TEST(SystemPaths, MissingLibraryGivesTheLoadersReason) {
  std::string error;
  SharedLibrary library = load_shared_library(std::filesystem::path(TIDEMERE_BIN_DIR) / "no-such.dll", &error);
  EXPECT_EQ(library.handle, nullptr);
  EXPECT_FALSE(error.empty());
  // Looking up a symbol in a library that failed to load gives null, so callers may ask without
  // checking the handle first.
  EXPECT_EQ(library_symbol(library, "OrtGetApiBase"), nullptr);
}

}  // namespace
}  // namespace tidemere
