/*
 * Checks how xscreensaver's preferences are parsed, how the one selected hack is found, and how
 * the text is rewritten to select another. Text is parsed into a list of hacks and named
 * resources, and select_xscreensaver_hack turns that result and an index into new text. The tests
 * parse that text again, so an edit must both match the expected bytes and be readable afterwards.
 * Nothing is written to disk.
 */
#include "platform/linux/xscreensaver_prefs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tidemere {
namespace {

// A preferences file as xscreensaver-settings 6.06 writes it, with the list
// of hacks shortened.
std::string fixture() {
  // Opened in binary mode, so the text is compared exactly as stored.
  std::ifstream in(std::string(TIDEMERE_SOURCE_DIR) + "/tests/platform/fixtures/xscreensaver.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// std::getline drops the line feed and hides whether the last line had one, so callers who care
// must check the end of the text themselves.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(XScreenSaverPrefs, ReadsTheFileXScreenSaverWrites) {
  const std::string text = fixture();
  ASSERT_FALSE(text.empty());
  const auto prefs = parse_xscreensaver_prefs(text);
  ASSERT_TRUE(prefs);
  ASSERT_EQ(prefs->hacks.size(), 14u);
  EXPECT_EQ(prefs->hacks[0].command, "maze --root");
  EXPECT_TRUE(prefs->hacks[0].enabled);
  EXPECT_FALSE(prefs->hacks[1].enabled);
  EXPECT_EQ(prefs->hacks[1].visual, "GL");
  EXPECT_EQ(prefs->hacks[1].command, "superquadrics --root");
  // An entry can be switched off and still name no visual; the two are read independently.
  EXPECT_FALSE(prefs->hacks[8].enabled);
  EXPECT_EQ(prefs->hacks[8].visual, "");
  // The result is an index into hacks counted from zero, so it is used directly as hacks[11]
  // below.
  EXPECT_EQ(xscreensaver_single_hack(*prefs), 11);
  EXPECT_EQ(prefs->hacks[11].command, "marbling --root");
  ASSERT_TRUE(find_xscreensaver_resource(*prefs, "textURL"));
  EXPECT_EQ(find_xscreensaver_resource(*prefs, "textURL")->value, "https://planet.debian.org/rss20.xml");
}

TEST(XScreenSaverPrefs, SelectingANewHackChangesOnlyItsLines) {
  const std::string before = fixture();
  const auto prefs = parse_xscreensaver_prefs(before);
  ASSERT_TRUE(prefs);
  // Index -1 asks for a new entry. It goes after the 14 existing ones and so gets index 14. The
  // file already has a list, so no defaults are needed. The space in the path must pass through
  // unchanged.
  const std::string after = select_xscreensaver_hack(*prefs, -1, "/opt/t m/tidemere -root", {});

  const auto changed = parse_xscreensaver_prefs(after);
  ASSERT_TRUE(changed);
  ASSERT_EQ(changed->hacks.size(), 15u);
  EXPECT_EQ(xscreensaver_single_hack(*changed), 14);
  EXPECT_EQ(changed->hacks[14].command, "/opt/t m/tidemere -root");
  EXPECT_EQ(changed->hacks[14].visual, "GL");
  EXPECT_TRUE(changed->hacks[14].enabled);
  for (size_t i = 0; i < prefs->hacks.size(); ++i) EXPECT_EQ(changed->hacks[i].command, prefs->hacks[i].command);

  // Line by line: the selection line changed, one entry line came in before
  // the list's closing blank line, every other line is as it was.
  const std::vector<std::string> a = lines_of(before);
  const std::vector<std::string> b = lines_of(after);
  ASSERT_EQ(b.size(), a.size() + 1);
  size_t j = 0;
  int changed_lines = 0;
  int added_lines = 0;
  // i walks the old lines and j the new ones. At the inserted entry j steps once more, so the same
  // old line is then compared with the new line after it. With exactly one line added, j never
  // passes the end of b.
  for (size_t i = 0; i < a.size(); ++i, ++j) {
    if (b[j] != a[i] && b[j].find("tidemere") != std::string::npos) {
      ++added_lines;
      EXPECT_TRUE(a[i].empty()) << "entry added at line " << j;
      ++j;
    }
    if (b[j] != a[i]) {
      ++changed_lines;
      EXPECT_EQ(a[i], "selected:\t11");
      EXPECT_EQ(b[j], "selected:\t14");
    }
  }
  EXPECT_EQ(changed_lines, 1);
  EXPECT_EQ(added_lines, 1);
  // lines_of cannot show a lost final line end, so it is checked here.
  EXPECT_EQ(after.back(), '\n');
}

TEST(XScreenSaverPrefs, TextsThatAreNotPreferencesAreRefused) {
  // In these texts "\\n" is a backslash and an n, which ends an entry, while "\\\n" is a backslash
  // before a real line end, which continues the value on the next line. One malformed line is
  // enough to refuse the whole text.
  const char* cases[] = {
      "mode:\tone\nthis is not a resource\n",
      "mode one\n",
      "programs:\t\\\n\t\tmaze -root \\n\\",               // continuation runs past the end
      "programs:\t\\\n- GL: \\n\\\n\n",                   // an entry without a command
      "programs:\t\\\n \"Maze (big) maze -root \\n\\\n\n",  // an unclosed title
      ":\tvalue\n",
  };
  for (const char* text : cases) EXPECT_FALSE(parse_xscreensaver_prefs(text)) << text;

  // An empty text and one with only comments and blank lines are valid. Names may carry a "*" or
  // "xscreensaver." prefix, and lines may end in a carriage return and line feed.
  const char* accepted[] = {
      "",
      "# comment\n! another\n\n   \n",
      "*mode: random\nxscreensaver.selected: 2\n",
      "mode:\tone\r\nselected:\t0\r\nprograms:\tmaze -root\r\n",
  };
  for (const char* text : accepted) EXPECT_TRUE(parse_xscreensaver_prefs(text)) << text;
}

// Each case gives the text before, the index to select (-1 for a new entry) and the exact text
// expected after, so spacing and line ends count too.
TEST(XScreenSaverPrefs, SelectionEditsByShapeOfFile) {
  // Used only when the file has no list. These are lines without their line ends, and the last has
  // no continuation backslash, so one must be added before the new entry. Two defaults come first,
  // which makes the new entry's index 2.
  const std::vector<std::string> defaults = {"programs:\t\\", "\t\tmaze -root \\n\\", "- GL:\tgears -root \\n"};
  struct Case {
    const char* name;
    std::string before;
    int index;
    std::string after;
  };
  // The line expected for a new "t -root" entry, up to its closing backslash and n. What follows
  // differs from case to case.
  const std::string entry = "  GL: \t\t\t\tt -root\t\t\t\t    \\n";
  // Missing mode and selected lines go in just before the list; existing ones keep their spacing
  // and change only in value. An entry left open gets its closing mark before another follows.
  // When the hack is already listed, the list stays as it was.
  const Case cases[] = {
      {"values missing", "lock:\tFalse\nprograms:\t\\\n\tmaze -root \\n\\\n\nfade:\tTrue\n", -1,
       "lock:\tFalse\nmode:\t\tone\nselected:\t1\nprograms:\t\\\n\tmaze -root \\n\\\n" + entry +
           "\\\n\nfade:\tTrue\n"},
      {"list on one line", "mode:  random\nselected: 4\nprograms: maze -root", -1,
       "mode:  one\nselected: 1\nprograms: maze -root\\n\\\n" + entry},
      {"last entry not closed", "mode:\tone\nselected:\t0\nprograms:\t\\\n\tmaze -root\t\\\n\n", -1,
       "mode:\tone\nselected:\t1\nprograms:\t\\\n\tmaze -root\t\\n\\\n" + entry + "\\\n\n"},
      {"existing entry", "mode:\trandom\nselected:\t-1\nprograms:\t\\\n\tmaze -root \\n\\\n\tt -root \\n\\\n\n",
       1, "mode:\tone\nselected:\t1\nprograms:\t\\\n\tmaze -root \\n\\\n\tt -root \\n\\\n\n"},
      {"no list: the defaults and the new entry", "lock:\tFalse\n", -1,
       "lock:\tFalse\nmode:\t\tone\nselected:\t2\n\nprograms:\t\\\n\t\tmaze -root \\n\\\n- GL:\tgears -root \\n\\\n" +
           entry + "\n"},
      {"Windows line ends kept", "mode:\trandom\r\nselected:\t3\r\nprograms:\tmaze -root \\n\r\n", -1,
       "mode:\tone\r\nselected:\t1\r\nprograms:\tmaze -root \\n\\\r\n" + entry + "\n"},
  };
  for (const Case& c : cases) {
    const auto prefs = parse_xscreensaver_prefs(c.before);
    ASSERT_TRUE(prefs) << c.name;
    const std::string after = select_xscreensaver_hack(*prefs, c.index, "t -root", defaults);
    EXPECT_EQ(after, c.after) << c.name;
    const auto changed = parse_xscreensaver_prefs(after);
    ASSERT_TRUE(changed) << c.name;
    const int selected = xscreensaver_single_hack(*changed);
    // Must stop the test on -1, which the cast below would turn into a huge index.
    ASSERT_GE(selected, 0) << c.name;
    EXPECT_EQ(changed->hacks[static_cast<size_t>(selected)].command, "t -root") << c.name;
  }
}

TEST(XScreenSaverPrefs, HackProgramIsTheFirstShellWord) {
  // Quotes and backslashes are resolved as a shell would, so a space inside them does not end the
  // word. A tab ends it like a space, leading blanks are skipped, and an empty command gives an
  // empty program.
  const std::pair<const char*, const char*> cases[] = {
      {"tidemere -root", "tidemere"},
      {"  /usr/bin/tidemere\t-root", "/usr/bin/tidemere"},
      {"'/opt/my dir/tidemere' -root", "/opt/my dir/tidemere"},
      {"\"/opt/a \\\"b\\\"/x\" -root", "/opt/a \"b\"/x"},
      {"/opt/a\\ b/x -r", "/opt/a b/x"},
      {"", ""},
  };
  for (const auto& [command, program] : cases) EXPECT_EQ(xscreensaver_hack_program(command), program) << command;
}

TEST(XScreenSaverPrefs, SingleHackNeedsModeOneAndAnEntry) {
  // Two entries on one line, so the valid indexes are 0 and 1.
  const std::string list = "programs:\tmaze -root \\n gears -root\n";
  // Any doubt gives -1: an index of 2 is past the end, "1x" is not read as 1, and a missing
  // selected line does not default to the first entry.
  const std::pair<std::string, int> cases[] = {
      {"mode:\tone\nselected:\t1\n" + list, 1},
      {"mode:\trandom\nselected:\t1\n" + list, -1},
      {"mode:\tone\nselected:\t2\n" + list, -1},
      {"mode:\tone\nselected:\t-1\n" + list, -1},
      {"mode:\tone\nselected:\t1x\n" + list, -1},
      {"mode:\tone\n" + list, -1},
      {"mode:\tone\nselected:\t0\nmode:\tblank\n" + list, -1},  // the last value counts
  };
  for (const auto& [text, expected] : cases) {
    const auto prefs = parse_xscreensaver_prefs(text);
    ASSERT_TRUE(prefs) << text;
    EXPECT_EQ(xscreensaver_single_hack(*prefs), expected) << text;
  }
}

}  // namespace
}  // namespace tidemere
