/*
 * Checks how licence files are joined into one text for display, and that the notice table and the
 * licence folder of the build name the same files. The first two tests call load_notice on a
 * temporary folder, with and without files in it. The last one reads the real folder under
 * TIDEMERE_BIN_DIR, so the build must have filled it before the test runs.
 */
#include "app/notices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

namespace fs = std::filesystem;
using testing_support::TestFolder;
using testing_support::write_text;

TEST(Notices, LoadJoinsFilesUnderTheirHeadings) {
  TestFolder folder;
  fs::create_directories(folder.path() / "lib");
  // Differs from PLAIN just in the byte-order mark and the line ends, so both must give the same
  // text below their headings.
  write_text(folder.file("lib/COPYING"), "\xEF\xBB\xBFLine one\r\nLine two\r\n\r\nend\r");
  write_text(folder.file("lib/PLAIN"), "Line one\nLine two\n\nend\r");
  // Only the carriage return directly before a line feed goes: "c\r\r\n" becomes "c\r\n".
  write_text(folder.file("lib/MIDDLE"), "a\rb \xEF\xBB\xBF c\r\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string expected;
  };
  // Line ends are converted per file, before joining: in "two files" the final "\r" of PLAIN
  // survives although the separating "\n\n" follows it.
  const Case cases[] = {
      // Windows line ends and a byte-order mark read like the plain file;
      // a carriage return without a line feed stays.
      {"marked", {"lib/COPYING"}, "lib/COPYING\n\nLine one\nLine two\n\nend\r"},
      {"plain", {"lib/PLAIN"}, "lib/PLAIN\n\nLine one\nLine two\n\nend\r"},
      {"mark only at the start", {"lib/MIDDLE"}, "lib/MIDDLE\n\na\rb \xEF\xBB\xBF c\r\n"},
      {"two files", {"lib/PLAIN", "lib/MIDDLE"},
       "lib/PLAIN\n\nLine one\nLine two\n\nend\r\n\nlib/MIDDLE\n\na\rb \xEF\xBB\xBF c\r\n"},
      {"one missing", {"lib/GONE", "lib/PLAIN"}, "lib/GONE\n\n(missing)\n\nlib/PLAIN\n\nLine one\nLine two\n\nend\r"},
      {"none", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load_notice({"T", c.files}, folder.path(), "(missing)"), c.expected) << c.name;
  }
}

TEST(Notices, WithoutTheFolderEveryFileSaysUnavailable) {
  TestFolder folder;
  for (const NoticeEntry& entry : notice_table()) {
    // Built by the same rule as the joined text: heading, blank line, message, with "\n\n" before
    // the second and later files.
    std::string expected;
    for (const std::string& file : entry.files) {
      if (!expected.empty()) expected += "\n\n";
      expected += file + "\n\nLicense file unavailable";
    }
    EXPECT_EQ(load_notice(entry, folder.path() / "licenses", "License file unavailable"), expected) << entry.title;
  }
}

// The build puts every listed licence beside the executable, and ships no
// licence file the list does not reach.
TEST(Notices, TableAndShippedFilesAgree) {
  const fs::path folder = fs::path(TIDEMERE_BIN_DIR) / "licenses";
  ASSERT_TRUE(fs::is_directory(folder));
  std::set<std::string> listed;
  std::set<std::string> titles;
  for (const NoticeEntry& entry : notice_table()) {
    // insert reports false in second when the title is already in the set, so a repeated title
    // fails here.
    EXPECT_TRUE(titles.insert(entry.title).second) << entry.title;
    EXPECT_NE(entry.title.find("  \u00B7  "), std::string::npos) << entry.title;
    EXPECT_FALSE(entry.files.empty()) << entry.title;
    for (const std::string& file : entry.files) {
      listed.insert(file);
      EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
      // The size floor catches an empty or cut-off licence file, which the existence check would
      // accept.
      EXPECT_GT(fs::file_size(folder / file), 200u) << file;
      // Loading one file at a time ties a "(missing)" to the file that caused it.
      const std::string text = load_notice({entry.title, {file}}, folder, "(missing)");
      EXPECT_EQ(text.find("(missing)"), std::string::npos) << file;
    }
  }
  std::set<std::string> shipped;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    // generic_string gives forward slashes, the form used in the table, so the two sets can be
    // compared as text.
    if (e.is_regular_file()) shipped.insert(fs::relative(e.path(), folder).generic_string());
  }
  // Equality works both ways: a listed file that is absent and a shipped file that is not listed
  // both fail. A file shared by several entries counts once.
  EXPECT_EQ(shipped, listed);
}

}  // namespace
}  // namespace tidemere
