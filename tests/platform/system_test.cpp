/*
 * Tests small system services against the running process and a library of the system: the clock,
 * library loading, the program's own path and debug output. The tests are independent of each
 * other and need no display.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/executable_path.h"
#include "platform/shared_library.h"

namespace tidemere {
namespace {

TEST(Clock, MonotonicSecondsNeverGoBackwards) {
  double previous = monotonic_seconds();
  EXPECT_GT(previous, 0.0);
  for (int i = 0; i < 1000; ++i) {
    double now = monotonic_seconds();
    // Two readings in a row may be equal, so only going backwards fails; the sleep below is what
    // allows a strict comparison.
    ASSERT_GE(now, previous);
    previous = now;
  }
  usleep(2000);
  EXPECT_GT(monotonic_seconds(), previous);
}

TEST(SharedLibrary, LoadsAndResolvesAndReportsFailures) {
  std::string error;
  SharedLibrary zlib = load_shared_library("libz.so.1", &error);
  ASSERT_NE(zlib.handle, nullptr) << error;
  using Version = const char* (*)();
  auto version = reinterpret_cast<Version>(library_symbol(zlib, "zlibVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version()[0], '1');
  EXPECT_EQ(library_symbol(zlib, "no_such_symbol_here"), nullptr);
  release_shared_library(zlib);
  // Releasing clears the handle, so a later lookup returns null instead of using a closed library.
  EXPECT_EQ(zlib.handle, nullptr);
  EXPECT_EQ(library_symbol(zlib, "zlibVersion"), nullptr);

  SharedLibrary missing = load_shared_library(std::filesystem::path(TIDEMERE_BINARY_DIR) / "no-such-lib.so", &error);
  EXPECT_EQ(missing.handle, nullptr);
  EXPECT_NE(error.find("no-such-lib.so"), std::string::npos) << error;
  release_shared_library(missing);  // harmless on an unloaded library
}

TEST(ExecutablePath, NamesThisTestProgram) {
  std::filesystem::path path = executable_path();
  ASSERT_TRUE(path.is_absolute());
  // Compares the identity of the files rather than their text, with the link that the kernel keeps
  // to the running program.
  EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
  EXPECT_EQ(executable_folder(), path.parent_path());
  EXPECT_TRUE(std::filesystem::exists(executable_folder() / path.filename()));
}

TEST(DebugOutput, WritesOneLineToStandardError) {
  ::testing::internal::CaptureStderr();
  debug_output("present frame");
  // An empty text still produces its line break, hence the second one expected below.
  debug_output("");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "present frame\n\n");
}

}  // namespace
}  // namespace tidemere
