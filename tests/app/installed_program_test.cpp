// The program installed with `cmake --install` to a prefix: every file in
// its place, and the installed executable (also through its XScreenSaver
// hack link) finding its data from its own location, wherever the prefix is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/notices.h"
#include "tests/app/program_runner.h"
#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

namespace fs = std::filesystem;
using testing_support::ProgramResult;
using testing_support::read_text;
using testing_support::run_program_at;
using testing_support::TestFolder;

// The single quotes keep a path with spaces, such as "an install root", one word for the shell.
// The path must not contain a single quote itself, since none is escaped.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(InstalledProgram, FilesInTheirPlacesAndRunsFromAnyPrefix) {
  TestFolder folder;
  const fs::path prefix = folder.path() / "an install root";
  const std::string command = "cmake --install " + quoted(TIDEMERE_BINARY_DIR) + " --prefix " + quoted(prefix) +
                              " > " + quoted(folder.path() / "install.log") + " 2>&1";
  // system returns 0 here only if the shell ran and cmake ended with 0; otherwise the log, kept
  // outside the prefix, is shown.
  ASSERT_EQ(std::system(command.c_str()), 0) << read_text((folder.path() / "install.log").string());

  const fs::path share = prefix / "share";
  std::vector<fs::path> expected = {
      prefix / "bin/tidemere",
      share / "tidemere/assets/aquarium/aquarium.tdp",
      share / "tidemere/assets/aquarium/clocks.tdc",
      share / "applications/tidemere.desktop",
      share / "man/man6/tidemere.6.gz",
      share / "xscreensaver/config/tidemere.xml",
  };
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    expected.push_back(share / "icons/hicolor" / name / "apps/tidemere.png");
  }
  // Taken from the program's own table, so a licence added there is expected here as well.
  for (const NoticeEntry& entry : notice_table()) {
    for (const std::string& file : entry.files) expected.push_back(share / "tidemere/licenses" / file);
  }
  for (const fs::path& file : expected) EXPECT_TRUE(fs::is_regular_file(file)) << file;
  const fs::path hack = prefix / "libexec/xscreensaver/tidemere";
  // equivalent follows links and would also accept a plain path to the same file, so being a link
  // is checked separately.
  ASSERT_TRUE(fs::is_symlink(hack));
  EXPECT_TRUE(fs::equivalent(hack, prefix / "bin/tidemere"));
  EXPECT_EQ(fs::read_symlink(hack), fs::path("../../bin/tidemere"));  // survives a moved prefix

  const std::string desktop = read_text((share / "applications/tidemere.desktop").string());
  // The line ends on both sides make each match a whole line: "Exec=tidemere" with an argument
  // after it would not pass. The first entry has none before it, as it may open the file.
  for (const char* line : {"[Desktop Entry]\n", "\nExec=tidemere\n", "\nIcon=tidemere\n", "\nType=Application\n",
                           "\nStartupWMClass=Tidemere\n"}) {
    EXPECT_NE(desktop.find(line), std::string::npos) << line;
  }

  // Moved elsewhere after installing, the tree still runs, through the link too.
  const fs::path moved = folder.path() / "moved";
  // Nothing is left at the old prefix, so a path fixed at install time would now lead nowhere.
  fs::rename(prefix, moved);
  for (const fs::path& executable : {moved / "bin/tidemere", moved / "libexec/xscreensaver/tidemere"}) {
    // Without this the second run could pass on the picture of the first. Removing a file that
    // does not exist is no error, so the first round is fine.
    fs::remove(folder.path() / "still.png");
    const ProgramResult result =
        run_program_at(executable, folder, {"--capture", "still.png", "--width", "320", "--height", "180"});
    EXPECT_EQ(result.exit_code, 0) << executable << ": " << result.err;
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "still.png")) << executable;
  }
}

}  // namespace
}  // namespace tidemere
