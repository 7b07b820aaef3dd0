/*
 * Checks how one integer is read from an INI file and how keys are saved back while the rest of
 * the text stays byte for byte the same. Tables of cases feed the parameterised suites: a text
 * goes into a file in a fresh TestFolder, one of the read or write calls runs on it, and the
 * number or the whole resulting text is compared. Separate tests cover the file system side:
 * missing folders, modes, links, things that are not plain files, and leftover temporaries. Some
 * of them count the entries of the folder after a save, so a stray file there makes them fail.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

using testing_support::read_text;
using testing_support::TestFolder;
using testing_support::write_text;

// The name becomes the last part of the test's name, so it must be unique in the table and hold
// just letters, digits and underscores.
struct ReadCase {
  const char* name;
  const char* content;
  int expected;  // with fallback 77
};

// The table's tests run as Table/IniRead.FindsTheValue/Plain and so on; the plain TEST cases named
// IniRead form a separate suite that takes no parameter.
class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsTheValue) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  write_text(path, GetParam().content);
  // No row stores 77 in its text, so a result of 77 can only be the fallback.
  EXPECT_EQ(read_ini_int(path, "aquarium", "scene", 77), GetParam().expected);
}

// The rows tell "not found" from "found but not a number": an empty value gives the fallback,
// while abc gives 0. Only the first section of a name is searched: in SecondSectionOfSameName the
// first [aquarium] has just count, so the scene=4 further down is not reached and 77 comes back.
// In the byte-order mark rows the bracket ends the hex escape; a letter from a to f there would be
// taken as part of it.
INSTANTIATE_TEST_SUITE_P(
    Table, IniRead,
    testing::Values(ReadCase{"Plain", "[aquarium]\nscene=5\n", 5},
                    ReadCase{"NamesIgnoreCase", "[AQUARIUM]\n  Scene = -3 \n", -3},
                    ReadCase{"CrLf", "[aquarium]\r\nscene=8\r\n", 8},
                    ReadCase{"OtherSection", "[other]\nscene=5\n[aquarium]\ncount=1\n", 77},
                    ReadCase{"NoSection", "scene=5\n", 77},
                    ReadCase{"EmptyValue", "[aquarium]\nscene=\n", 77},
                    ReadCase{"NotANumber", "[aquarium]\nscene=abc\n", 0},
                    ReadCase{"TrailingText", "[aquarium]\nscene=12abc\n", 12},
                    ReadCase{"Quoted", "[aquarium]\nscene=\"7\"\n", 7},
                    ReadCase{"FirstWins", "[aquarium]\nscene=1\nscene=2\n", 1},
                    ReadCase{"Comment", "[aquarium]\n;scene=4\n", 77},
                    ReadCase{"Saturates", "[aquarium]\nscene=99999999999\n", INT_MAX},
                    ReadCase{"SaturatesLow", "[aquarium]\nscene=-99999999999\n", INT_MIN},
                    ReadCase{"NoFinalLineEnd", "[aquarium]\nscene=9", 9},
                    ReadCase{"SecondSectionOfSameName", "[aquarium]\ncount=1\n[x]\n[aquarium]\nscene=4\n", 77},
                    ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[aquarium]\nscene=6\n", 6},
                    ReadCase{"ByteOrderMarkOnlyAtTheStart", "[x]\n\xEF\xBB\xBF[aquarium]\nscene=6\n", 77}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// The fallback comes back unchanged even when it is negative.
TEST(IniRead, MissingFileGivesTheFallback) {
  TestFolder folder;
  EXPECT_EQ(read_ini_int(folder.file("none.ini"), "aquarium", "scene", -9), -9);
}

// The text in after is the whole expected file, so a change to a neighbouring line, a blank line
// or a line end fails the case.
struct WriteCase {
  const char* name;
  const char* before;  // nullptr: no file
  const char* after;
};

class IniWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, KeepsEverythingElse) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  // A null pointer skips the write, but the empty string of EmptyFile does not, so a missing file
  // and an empty one stay two different cases.
  if (GetParam().before) write_text(path, GetParam().before);
  EXPECT_TRUE(write_ini_string(path, "aquarium", "scene", "3"));
  EXPECT_EQ(read_text(path), GetParam().after);
}

// In ReplaceInPlace the line "Scene = 9 " becomes "scene=3" at the same position, in the caller's
// spelling and without the spaces, and the scene of [other] keeps its 1. A new key goes after the
// section's last filled line, before the blank line that parts it from the next section.
// AppendSection first needs a line end after "x=1", or the new header would join that line. Added
// lines take the line ends the file already uses.
INSTANTIATE_TEST_SUITE_P(
    Table, IniWrite,
    testing::Values(
        WriteCase{"NewFile", nullptr, "[aquarium]\nscene=3\n"},
        WriteCase{"ReplaceInPlace", "; mine\n[aquarium]\ncount=4\nScene = 9 \nfps=60\n[other]\nscene=1\n",
                  "; mine\n[aquarium]\ncount=4\nscene=3\nfps=60\n[other]\nscene=1\n"},
        WriteCase{"AppendToSection", "[aquarium]\ncount=4\n\n[other]\nx=1\n",
                  "[aquarium]\ncount=4\nscene=3\n\n[other]\nx=1\n"},
        WriteCase{"AppendSection", "[other]\nx=1", "[other]\nx=1\n[aquarium]\nscene=3\n"},
        WriteCase{"CrLfKept", "[aquarium]\r\ncount=4\r\n", "[aquarium]\r\ncount=4\r\nscene=3\r\n"},
        WriteCase{"EmptyFile", "", "[aquarium]\nscene=3\n"},
        WriteCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[aquarium]\r\nscene=1\r\n", "\xEF\xBB\xBF[aquarium]\r\nscene=3\r\n"},
        WriteCase{"ByteOrderMarkOfAnotherSection", "\xEF\xBB\xBF[other]\nx=1\n",
                  "\xEF\xBB\xBF[other]\nx=1\n[aquarium]\nscene=3\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(IniWrite, CreatesTheFolders) {
  TestFolder folder;
  const std::string path = folder.file("one/two/a.ini");
  // Neither "one" nor "two" exists yet. Reading back with 30 as the fallback proves that the 60
  // came from the file.
  EXPECT_TRUE(write_ini_string(path, "aquarium", "fps", "60"));
  EXPECT_EQ(read_ini_int(path, "aquarium", "fps", 30), 60);
}

TEST(IniWrite, ReadOnlyFileIsLeftAlone) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  write_text(path, "[aquarium]\nscene=1\n");
  // The folder itself stays writable, and renaming a new file over this one would need no more
  // than that, so the refusal has to come from looking at the file's own mode.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(write_ini_string(path, "aquarium", "scene", "5"));
  EXPECT_EQ(read_text(path), "[aquarium]\nscene=1\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);  // no temporary left
}

TEST(IniWrite, KeepsTheFileMode) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  write_text(path, "[aquarium]\n");
  // 0640 is neither the 0600 of a file made by mkstemp nor the usual default of 0644, so finding
  // it after the save shows that the mode was kept.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(write_ini_string(path, "aquarium", "scene", "5"));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // st_mode also holds the file type bits; without the mask the comparison would fail for a
  // regular file.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(IniWrite, UpdatesALinkedFileWhereItPoints) {
  TestFolder folder;
  const std::string target = folder.file("real.ini");
  const std::string link = folder.file("a.ini");
  write_text(target, "[aquarium]\nscene=1\n");
  // A save that renamed a new file onto the link's path would turn the link into a plain file and
  // leave the target at scene=1; the checks below cover both halves.
  std::filesystem::create_symlink(target, link);
  EXPECT_TRUE(write_ini_string(link, "aquarium", "scene", "4"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_text(target), "[aquarium]\nscene=4\n");
}

TEST(IniWrite, RefusesLineBreaks) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  // Written as it is, this value would end its line early and make [evil] a section of its own.
  // The refusal must come before anything is created, which the last check confirms.
  EXPECT_FALSE(write_ini_string(path, "aquarium", "scene", "1\n[evil]"));
  EXPECT_FALSE(write_ini_string(path, "aqua\nrium", "scene", "1"));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Things at the settings path that are not a settings file: nothing is read
// from them (and reading never blocks), and a save leaves them as they are.
struct UnreadableCase {
  const char* name;
  // Must create exactly one entry, at the given path, because the test counts the folder's entries
  // at the end.
  std::function<void(const std::string& path)> make;
};

class IniUnreadable : public testing::TestWithParam<UnreadableCase> {};

TEST_P(IniUnreadable, GivesTheFallbackAndIsNotOverwritten) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  GetParam().make(path);
  // symlink_status looks at the entry without opening it, so it does not block on a FIFO.
  const auto kind = std::filesystem::symlink_status(path).type();
  // file_size can throw for a folder or a FIFO, so it is asked for regular files alone; the 0 used
  // otherwise is not compared.
  const auto size = kind == std::filesystem::file_type::regular ? std::filesystem::file_size(path) : 0;
  // A blocking open of a FIFO would never return: the alarm turns that into
  // a failed test instead of a hung one.
  alarm(20);
  EXPECT_EQ(read_ini_int(path, "aquarium", "scene", 77), 77);
  EXPECT_FALSE(write_ini_string(path, "aquarium", "scene", "3"));
  // Cancels the pending alarm, which would otherwise end the whole test process during a later
  // test.
  alarm(0);
  EXPECT_EQ(std::filesystem::symlink_status(path).type(), kind);
  if (kind == std::filesystem::file_type::regular) {
    EXPECT_EQ(std::filesystem::file_size(path), size);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// A file of valid settings padded past the size limit with short lines.
void write_oversized(const std::string& path, size_t size) {
  // The valid scene=5 stands at the top, so a reader that took just the first part of the file
  // would return 5 instead of the fallback. The padding grows in steps of 4 bytes from these 19,
  // so size is a lower bound: 10485760 gives a file of 10485763 bytes.
  std::string text = "[aquarium]\nscene=5\n";
  while (text.size() < size) text += "k=1\n";
  write_text(path, text);
}

// ASSERT_EQ in the Fifo row returns from the lambda alone; the test body goes on after a failed
// mkfifo.
INSTANTIATE_TEST_SUITE_P(
    Table, IniUnreadable,
    testing::Values(
        UnreadableCase{"Fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        UnreadableCase{"Folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        UnreadableCase{"OneByteOverTheLimit",
                       [](const std::string& path) { write_oversized(path, max_ini_file_size + 1); }},
        UnreadableCase{"TenMegabytesOfShortLines",
                       [](const std::string& path) { write_oversized(path, 10u << 20); }}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

TEST(IniRead, AFileAtTheLimitIsRead) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  std::string text = "[aquarium]\nscene=5\n";
  // The text so far has 19 bytes; limit - 19 - 1 semicolons and one line end bring it to exactly
  // the limit. The semicolons form one long comment line, which adds no key.
  text += std::string(max_ini_file_size - text.size() - 1, ';') + "\n";
  write_text(path, text);
  EXPECT_EQ(read_ini_int(path, "aquarium", "scene", 77), 5);
}

// Every key of a save lands in one write that gives the same text as
// setting them one at a time.
TEST(IniWrite, ManyKeysAtOnceMatchOneAtATime) {
  TestFolder folder;
  const std::string before = "; mine\r\n[aquarium]\r\nfps=30\r\n\r\n[other]\r\nscene=1";
  // Traced one at a time: scene=4 is added after fps, FPS replaces the fps line despite its case,
  // count is added after scene, and the second scene turns the 4 into 5 where it stands. That
  // gives the order FPS, scene, count.
  const std::vector<IniEntry> entries = {{"scene", "4"}, {"FPS", "60"}, {"count", "-2"}, {"scene", "5"}};
  const std::string one = folder.file("one.ini");
  const std::string all = folder.file("all.ini");
  write_text(one, before);
  write_text(all, before);
  for (const IniEntry& entry : entries) ASSERT_TRUE(write_ini_string(one, "aquarium", entry.key, entry.value));
  ASSERT_TRUE(write_ini_section(all, "aquarium", entries));
  EXPECT_EQ(read_text(all), read_text(one));
  EXPECT_EQ(read_text(all),
            "; mine\r\n[aquarium]\r\nFPS=60\r\nscene=5\r\ncount=-2\r\n\r\n[other]\r\nscene=1");
}

// A save removes the temporary files that killed saves left behind, and
// only those: not one of a process that still runs, not the user's own.
TEST(IniWrite, RemovesStaleTemporaries) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  const pid_t gone = fork();
  // _exit skips the exit handlers and buffered output that the child copied from the test process.
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  // Until it is waited for, the ended child still holds its process number and would look like a
  // running process.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  // The name is the settings path, a fixed tag, the process number and six characters; it has to
  // keep the form that the save recognises.
  const std::string stale = path + ".tidemere-" + std::to_string(gone) + "-Ab3xYz";
  // This process is running too, yet a leftover under its own number must go.
  const std::string own_earlier = path + ".tidemere-" + std::to_string(getpid()) + "-q9Q9q9";
  const std::string running = path + ".tidemere-" + std::to_string(getppid()) + "-Ab3xYz";
  const std::string users = path + ".backup";
  for (const std::string& file : {stale, own_earlier, running, users}) write_text(file, "x");
  ASSERT_TRUE(write_ini_string(path, "aquarium", "scene", "2"));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_FALSE(std::filesystem::exists(own_earlier));
  EXPECT_TRUE(std::filesystem::exists(running));
  EXPECT_TRUE(std::filesystem::exists(users));
  // What remains is a.ini, the running process's temporary and the user's backup.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);
}

}  // namespace
}  // namespace tidemere
