// The settings file through the system's profile functions, on the paths a
// Windows user has: %LOCALAPPDATA% with back slashes and letters outside
// ASCII.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/settings.h"
#include "platform/ini_file.h"

namespace tidemere {
namespace {

// A fresh folder under the temporary folder, named with non-ASCII letters.
class ProfileFile : public testing::Test {
 protected:
  // Leaves folder_ chosen but not created. The first write in each test therefore also has to make
  // the missing folder, and a test that only reads starts with nothing on disk.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // The process ID keeps two runs at the same time out of each other's folder.
    folder_ = std::filesystem::path(temp) /
              (L"Tidemere \u00c4quarium \u6c34\u65cf " + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed clean-up cannot turn a finished
    // test into an error.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // The folder as the program sees it: UTF-8 with Windows separators.
  std::string local_app_data() const {
    // u8string() gives char8_t elements, which a std::string cannot take over directly, so the
    // bytes are copied one by one.
    const std::u8string text = folder_.u8string();
    return std::string(text.begin(), text.end());
  }
  // Takes the UTF-8 path the functions under test use. Going back through u8string matters:
  // Windows would decode a path built from a plain std::string in its narrow code page and miss
  // the non-ASCII folder. Binary mode keeps carriage returns in the result.
  std::string file_text(const std::string& utf8_path) const {
    std::ifstream in(std::filesystem::path(std::u8string(utf8_path.begin(), utf8_path.end())), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::filesystem::path folder_;
};

TEST_F(ProfileFile, SettingsRoundTripUnderLocalAppData) {
  const std::string base = local_app_data();
  // The lookup answers for LOCALAPPDATA alone and gives null for any other name, so the expected
  // path can only come from that variable.
  const std::string path = settings_path([&](const char* name) {
    return std::string(name) == "LOCALAPPDATA" ? base.c_str() : nullptr;
  });
  ASSERT_EQ(path, base + "/Tidemere/aquarium.ini");

  // Nearly every field gets a different number, so two fields swapped on the way to the file or
  // back would show up. The microphone is left at its default and must come back off.
  SettingsValues values;
  values.language = 3;
  values.scene = 5;
  values.count = 28;
  values.night = true;
  values.lighting = 2;
  values.camera = true;
  values.fps = 60;
  write_settings(path, values);  // makes Tidemere\ and the file

  const LoadedSettings loaded = read_settings(path, 0);
  EXPECT_TRUE(loaded.night);
  EXPECT_EQ(loaded.selection.language, 3);
  EXPECT_EQ(loaded.selection.lighting_mode, 2);
  EXPECT_TRUE(loaded.selection.camera);
  EXPECT_FALSE(loaded.selection.microphone);
  EXPECT_EQ(loaded.fps_limit, 60);
  EXPECT_EQ(read_ini_int(path, "aquarium", "count", 0), 28);
  // The section and key are spelled in another case here than in the line above, because the
  // profile functions ignore case in names.
  EXPECT_EQ(read_ini_int(path, "AQUARIUM", "Scene", 0), 5);
}

TEST_F(ProfileFile, KeepsOtherSectionsKeysAndComments) {
  const std::string path = local_app_data() + "\\a.ini";
  ASSERT_TRUE(write_ini_string(path, "window", "x", "5"));
  // Adds the comment behind the function's back, at the end of the [window] section, so the three
  // writes that follow have to carry it along.
  std::ofstream(std::filesystem::path(folder_ / L"a.ini"), std::ios::app) << "; mine\r\n";
  ASSERT_TRUE(write_ini_string(path, "aquarium", "scene", "1"));
  ASSERT_TRUE(write_ini_string(path, "aquarium", "fps", "60"));
  // Writing a key a second time must replace its value: the read below expects 4, not the earlier
  // 1.
  ASSERT_TRUE(write_ini_string(path, "aquarium", "scene", "4"));
  EXPECT_EQ(read_ini_int(path, "window", "x", 0), 5);
  EXPECT_EQ(read_ini_int(path, "aquarium", "scene", 0), 4);
  EXPECT_EQ(read_ini_int(path, "aquarium", "fps", 0), 60);
  EXPECT_EQ(read_ini_int(path, "aquarium", "count", -7), -7);
  EXPECT_EQ(read_ini_int(path, "missing", "scene", 9), 9);
  EXPECT_NE(file_text(path).find("; mine"), std::string::npos);
}

TEST_F(ProfileFile, RefusesWhatWouldForgeLinesOrOverwriteAReadOnlyFile) {
  const std::string path = local_app_data() + "\\b.ini";
  // A line break inside the value would end the line early, and "[evil]" would then be read as a
  // section header. The section and key names are tried with a break as well, and the file must
  // not come into being.
  EXPECT_FALSE(write_ini_string(path, "aquarium", "scene", "1\r\n[evil]"));
  EXPECT_FALSE(write_ini_string(path, "aqua\nrium", "scene", "1"));
  EXPECT_FALSE(write_ini_string(path, "aquarium", "sc\rene", "1"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / L"b.ini"));

  ASSERT_TRUE(write_ini_string(path, "aquarium", "scene", "1"));
  const std::string before = file_text(path);
  const std::wstring wide = (folder_ / L"b.ini").wstring();
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(write_ini_string(path, "aquarium", "scene", "5"));
  EXPECT_EQ(file_text(path), before);
  // The attribute has to go again, since it can stop TearDown from deleting the file, and TearDown
  // ignores errors.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ProfileFile, MissingFileAndEmptyPathGiveTheFallback) {
  EXPECT_EQ(read_ini_int(local_app_data() + "\\none.ini", "aquarium", "scene", -3), -3);
  EXPECT_EQ(read_ini_int("", "aquarium", "scene", 8), 8);
  EXPECT_FALSE(write_ini_string("", "aquarium", "scene", "1"));
}

}  // namespace
}  // namespace tidemere
