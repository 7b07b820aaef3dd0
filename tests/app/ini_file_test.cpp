#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>

#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

using testing_support::read_text;
using testing_support::TestFolder;
using testing_support::write_text;

struct ReadCase {
  const char* name;
  const char* content;
  int expected;  // with fallback 77
};

class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsTheValue) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  write_text(path, GetParam().content);
  EXPECT_EQ(read_ini_int(path, "aquarium", "scene", 77), GetParam().expected);
}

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
                    ReadCase{"SecondSectionOfSameName", "[aquarium]\ncount=1\n[x]\n[aquarium]\nscene=4\n", 77}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(IniRead, MissingFileGivesTheFallback) {
  TestFolder folder;
  EXPECT_EQ(read_ini_int(folder.file("none.ini"), "aquarium", "scene", -9), -9);
}

struct WriteCase {
  const char* name;
  const char* before;  // nullptr: no file
  const char* after;
};

class IniWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, KeepsEverythingElse) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  if (GetParam().before) write_text(path, GetParam().before);
  EXPECT_TRUE(write_ini_string(path, "aquarium", "scene", "3"));
  EXPECT_EQ(read_text(path), GetParam().after);
}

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
        WriteCase{"EmptyFile", "", "[aquarium]\nscene=3\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(IniWrite, CreatesTheFolders) {
  TestFolder folder;
  const std::string path = folder.file("one/two/a.ini");
  EXPECT_TRUE(write_ini_string(path, "aquarium", "fps", "60"));
  EXPECT_EQ(read_ini_int(path, "aquarium", "fps", 30), 60);
}

TEST(IniWrite, ReadOnlyFileIsLeftAlone) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  write_text(path, "[aquarium]\nscene=1\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(write_ini_string(path, "aquarium", "scene", "5"));
  EXPECT_EQ(read_text(path), "[aquarium]\nscene=1\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);  // no temporary left
}

TEST(IniWrite, KeepsTheFileMode) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  write_text(path, "[aquarium]\n");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(write_ini_string(path, "aquarium", "scene", "5"));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(IniWrite, UpdatesALinkedFileWhereItPoints) {
  TestFolder folder;
  const std::string target = folder.file("real.ini");
  const std::string link = folder.file("a.ini");
  write_text(target, "[aquarium]\nscene=1\n");
  std::filesystem::create_symlink(target, link);
  EXPECT_TRUE(write_ini_string(link, "aquarium", "scene", "4"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_text(target), "[aquarium]\nscene=4\n");
}

TEST(IniWrite, RefusesLineBreaks) {
  TestFolder folder;
  const std::string path = folder.file("a.ini");
  EXPECT_FALSE(write_ini_string(path, "aquarium", "scene", "1\n[evil]"));
  EXPECT_FALSE(write_ini_string(path, "aqua\nrium", "scene", "1"));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tidemere
