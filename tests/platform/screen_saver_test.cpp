/*
 * Tests installing the program as a hack in a user's XScreenSaver preferences. Each case builds a
 * fresh Home, whose setup tells the functions which files and folders to use, so the cases share
 * nothing but the read-only use of the fixture. A case may first spoil, remove or link the
 * preferences file; it then installs the hack and judges the outcome from the file on disk and
 * from xscreensaver_hack_is_set.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/linux/xscreensaver_prefs.h"
#include "platform/linux/xscreensaver_setup.h"
#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TestFolder;
using testing_support::write_text;

const std::string fixture_path = std::string(TIDEMERE_SOURCE_DIR) + "/tests/platform/fixtures/xscreensaver.txt";

// A user's home with the fixture as ~/.xscreensaver and a program file.
struct Home {
  TestFolder folder;
  XScreenSaverSetup setup;
  fs::path program;

  // The preferences are a copy, so editing them leaves the fixture alone. The defaults point at
  // the fixture itself, so a start without preferences begins with the same list.
  Home() {
    setup.prefs_file = folder.path() / ".xscreensaver";
    setup.app_defaults = fixture_path;
    fs::copy_file(fixture_path, setup.prefs_file);
    // The space in the folder name forces the command to quote the path, which the first test
    // looks for.
    program = make_program("opt/tide mere/bin");
  }
  fs::path make_program(const std::string& folder_name) const {
    fs::create_directories(folder.path() / folder_name);
    fs::path file = folder.path() / folder_name / "tidemere";
    write_text(file.string(), "#!/bin/sh\n");
    fs::permissions(file, fs::perms::owner_all);
    return file;
  }
  std::string prefs() const { return read_text(setup.prefs_file.string()); }
  // Counts the whole list of hacks, whichever one is selected; -1 means that the text could not be
  // parsed.
  int selected_hack_count() const {
    const auto parsed = parse_xscreensaver_prefs(prefs());
    return parsed ? static_cast<int>(parsed->hacks.size()) : -1;
  }
};

TEST(XScreenSaverSetup, SetAddsTheHackOnceAndSelectsIt) {
  Home home;
  const std::string original = home.prefs();
  EXPECT_FALSE(xscreensaver_hack_is_set(home.program, home.setup));
  ASSERT_TRUE(install_xscreensaver_hack(home.program, home.setup));
  EXPECT_TRUE(xscreensaver_hack_is_set(home.program, home.setup));
  const std::string once = home.prefs();
  EXPECT_NE(once.find("'" + home.program.string() + "' -root"), std::string::npos);
  // One entry line more; "selected: 11" became "selected: 14".
  const std::string entry = "  GL: \t\t\t\t" + xscreensaver_hack_command(home.program, home.setup) + "\t\t\t\t    \\n\\\n";
  // Both selected numbers have two digits, so the new entry alone accounts for the growth. A
  // larger difference would mean that other text was touched.
  EXPECT_EQ(once.size(), original.size() + entry.size());
  EXPECT_NE(once.find(entry), std::string::npos);

  // A second press finds it set and writes nothing.
  ASSERT_TRUE(install_xscreensaver_hack(home.program, home.setup));
  EXPECT_EQ(home.prefs(), once);

  // Another hack chosen in XScreenSaver: the entry is reused, not repeated.
  std::string other = once;
  // The 12 characters are "selected:", a tab and two digits. If the text were not found, replace
  // would throw and the test would fail here.
  other.replace(other.find("selected:\t14"), 12, "selected:\t3");
  write_text(home.setup.prefs_file.string(), other);
  EXPECT_FALSE(xscreensaver_hack_is_set(home.program, home.setup));
  ASSERT_TRUE(install_xscreensaver_hack(home.program, home.setup));
  EXPECT_EQ(home.prefs(), once);
  EXPECT_EQ(home.selected_hack_count(), 15);
}

TEST(XScreenSaverSetup, FilesThatMustNotBeChangedAreLeftAlone) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*spoil)(const fs::path& prefs);
  };
  const Case cases[] = {
      {"read-only", [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read | fs::perms::group_read); }},
      {"not preferences", [](const fs::path& p) { write_text(p.string(), read_text(p.string()) + "what is this\n"); }},
      {"list cut short", [](const fs::path& p) { write_text(p.string(), "programs:\t\\\n\tmaze -root \\n\\"); }},
      {"a folder", [](const fs::path& p) { fs::remove(p); fs::create_directory(p); }},
  };
  for (const Case& c : cases) {
    Home home;
    c.spoil(home.setup.prefs_file);
    const bool folder = fs::is_directory(home.setup.prefs_file);
    // A folder has no text to compare, so for that case only the refusal and the folder listing
    // are checked.
    const std::string before = folder ? "" : home.prefs();
    EXPECT_FALSE(install_xscreensaver_hack(home.program, home.setup)) << c.name;
    EXPECT_FALSE(xscreensaver_hack_is_set(home.program, home.setup)) << c.name;
    if (!folder) {
      EXPECT_EQ(home.prefs(), before) << c.name;
    }
    // The two entries are .xscreensaver and opt, the top of the program's path. A third would be a
    // temporary file left behind by the refused installation.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.folder.path()), fs::directory_iterator()), 2) << c.name;
  }
}

TEST(XScreenSaverSetup, WhereTheProgramAndTheFileAre) {
  {  // The program is missing: nothing to install.
    Home home;
    const std::string before = home.prefs();
    EXPECT_FALSE(install_xscreensaver_hack(home.folder.path() / "gone" / "tidemere", home.setup));
    EXPECT_EQ(home.prefs(), before);
  }
  {  // No file yet: XScreenSaver's default list plus this program.
    Home home;
    fs::remove(home.setup.prefs_file);
    ASSERT_TRUE(install_xscreensaver_hack(home.program, home.setup));
    EXPECT_TRUE(xscreensaver_hack_is_set(home.program, home.setup));
    // The same total as after editing the copied preferences, because the defaults are the same
    // fixture.
    EXPECT_EQ(home.selected_hack_count(), 15);
  }
  {  // No file and no XScreenSaver: nothing to set.
    Home home;
    fs::remove(home.setup.prefs_file);
    home.setup.app_defaults = home.folder.path() / "none";
    EXPECT_FALSE(install_xscreensaver_hack(home.program, home.setup));
    EXPECT_FALSE(fs::exists(home.setup.prefs_file));
  }
  {  // A linked file is edited where it lives; the link stays.
    Home home;
    const fs::path real = home.folder.path() / "dotfiles" / "xscreensaver";
    fs::create_directories(real.parent_path());
    // The file moves away first, since the link needs its old name to be free.
    fs::rename(home.setup.prefs_file, real);
    fs::create_symlink(real, home.setup.prefs_file);
    ASSERT_TRUE(install_xscreensaver_hack(home.program, home.setup));
    // Renaming a new file over the link would replace it with a regular file and leave the real
    // one unedited; this check notices that.
    EXPECT_TRUE(fs::is_symlink(home.setup.prefs_file));
    EXPECT_TRUE(xscreensaver_hack_is_set(home.program, home.setup));
  }
  {  // Found by its name in a hack folder: the entry names it so.
    Home home;
    const fs::path installed = home.make_program("libexec/xscreensaver");
    home.setup.hack_folders = {home.folder.path() / "libexec/xscreensaver"};
    EXPECT_EQ(xscreensaver_hack_command(installed, home.setup), "tidemere -root");
    ASSERT_TRUE(install_xscreensaver_hack(installed, home.setup));
    // The tabs on both sides make sure that the entry holds the bare name and not the end of a
    // longer path.
    EXPECT_NE(home.prefs().find("\ttidemere -root\t"), std::string::npos);
    // Another copy of the program counts as set: the one installed for all.
    EXPECT_TRUE(xscreensaver_hack_is_set(home.program, home.setup));
  }
  {  // The file keeps its permissions.
    Home home;
    fs::permissions(home.setup.prefs_file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(install_xscreensaver_hack(home.program, home.setup));
    // Writing a new file in place of the old one would give it default permissions unless they are
    // carried over. The mask limits the comparison to the read, write and execute bits.
    EXPECT_EQ(fs::status(home.setup.prefs_file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
}

}  // namespace
}  // namespace tidemere
