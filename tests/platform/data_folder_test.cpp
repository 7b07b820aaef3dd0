#include <gtest/gtest.h>

#include <filesystem>

#include "platform/executable_path.h"
#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

namespace fs = std::filesystem;

// Beside the executable in a build tree, share/tidemere in an installation.
TEST(DataFolder, BuildTreeOrInstallationPrefix) {
  testing_support::TestFolder folder;
  const fs::path root = folder.path();
  fs::create_directories(root / "build/bin/assets");
  fs::create_directories(root / "usr/bin");
  fs::create_directories(root / "usr/share/tidemere/assets");
  fs::create_directories(root / "both/bin/assets");
  fs::create_directories(root / "both/share/tidemere");
  fs::create_directories(root / "bare/bin");
  const std::pair<fs::path, fs::path> cases[] = {
      {root / "build/bin", root / "build/bin"},
      {root / "usr/bin", root / "usr/share/tidemere"},
      {root / "both/bin", root / "both/bin"},  // data beside it wins
      {root / "bare/bin", root / "bare/bin"},  // nothing anywhere: its own folder
  };
  for (const auto& [executable_folder, expected] : cases) {
    EXPECT_EQ(data_folder_for(executable_folder), expected) << executable_folder;
  }
}

}  // namespace
}  // namespace tidemere
