// "Set as screen saver" against Wine's registry: the user's value, the
// policy values that lock it, quoted and other installed copies. Every value
// the test touches is put back afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/screen_saver.h"

namespace tidemere {
namespace {

// Both keys are opened below HKEY_CURRENT_USER, so the test needs no administrator rights for the
// user's own value.
constexpr const wchar_t* policy_key = L"Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop";
constexpr const wchar_t* user_key = L"Control Panel\\Desktop";

// Reads a string value. A missing key, a missing value, another type than REG_SZ and a text too
// long for the buffer all come back as nullopt. The size goes in as bytes, not characters, and
// RegGetValueW makes sure the text ends with a null.
std::optional<std::wstring> get(const wchar_t* key, const wchar_t* name) {
  wchar_t buffer[4096];
  DWORD bytes = sizeof(buffer);
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(buffer);
}

// The counterpart of get: a text is written, creating the key if needed, and nullopt deletes the
// value. Passing on what get returned thus restores the earlier state, including "was not there".
// The size counts the closing null, so L"0" is stored as (1 + 1) * 2 = 4 bytes.
void put(const wchar_t* key, const wchar_t* name, const std::optional<std::wstring>& value) {
  if (value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value->c_str(),
                    static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
  }
}

void touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "x";
}

// Saves the user's and the policies' values, clears them for the test and writes them back at the
// end. Each test so starts with no screen saver chosen, no policy and screen savers switched on.
class ScreenSaverInstall : public testing::Test {
 protected:
  void SetUp() override {
    // All four values are read before the first one is changed. They also come before the ASSERT
    // below: GoogleTest runs TearDown even after a fatal failure in SetUp, and it would otherwise
    // write back values that were never read.
    saved_user_ = get(user_key, L"SCRNSAVE.EXE");
    saved_policy_file_ = get(policy_key, L"SCRNSAVE.EXE");
    saved_policy_active_ = get(policy_key, L"ScreenSaveActive");
    SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &saved_active_, 0);
    put(user_key, L"SCRNSAVE.EXE", std::nullopt);
    put(policy_key, L"SCRNSAVE.EXE", std::nullopt);
    put(policy_key, L"ScreenSaveActive", std::nullopt);
    set_active(true);

    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    folder_ = std::filesystem::path(temp) / (L"tidemere-install-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::remove_all(folder_);
    // The program gets a subfolder of its own, so that other copies can be placed in a sibling
    // folder without sharing its files.
    scr_ = folder_ / L"mine" / L"Tidemere.scr";
    touch(scr_);
  }
  void TearDown() override {
    put(user_key, L"SCRNSAVE.EXE", saved_user_);
    put(policy_key, L"SCRNSAVE.EXE", saved_policy_file_);
    put(policy_key, L"ScreenSaveActive", saved_policy_active_);
    set_active(saved_active_ != FALSE);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // The last argument of 0 changes the running setting without writing it to the user's profile or
  // telling other windows about it.
  static void set_active(bool active) {
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE, nullptr, 0);
  }

  // An empty optional records that the value did not exist, which makes TearDown delete it.
  std::optional<std::wstring> saved_user_, saved_policy_file_, saved_policy_active_;
  BOOL saved_active_ = FALSE;
  std::filesystem::path folder_;
  std::filesystem::path scr_;
};

TEST_F(ScreenSaverInstall, WritesTheUserValueWhenScreenSaversAreOn) {
  EXPECT_FALSE(screen_saver_is_set(scr_));
  ASSERT_TRUE(install_screen_saver(scr_, NativeWindow{}));
  EXPECT_EQ(get(user_key, L"SCRNSAVE.EXE"), scr_.wstring());
  EXPECT_TRUE(screen_saver_is_set(scr_));

  set_active(false);  // turned off in the system: not this program's screen saver any more
  EXPECT_FALSE(screen_saver_is_set(scr_));
}

TEST_F(ScreenSaverInstall, PoliciesLockTheScreenSaver) {
  put(policy_key, L"SCRNSAVE.EXE", L"C:\\windows\\system32\\other.scr");
  EXPECT_FALSE(install_screen_saver(scr_, NativeWindow{}));
  // A refused install must leave the user's value alone, not write it and then report failure.
  EXPECT_EQ(get(user_key, L"SCRNSAVE.EXE"), std::nullopt);
  put(user_key, L"SCRNSAVE.EXE", scr_.wstring());
  EXPECT_FALSE(screen_saver_is_set(scr_));  // the policy's file wins over the user's

  put(policy_key, L"SCRNSAVE.EXE", scr_.wstring());
  EXPECT_TRUE(screen_saver_is_set(scr_));
  put(policy_key, L"SCRNSAVE.EXE", std::nullopt);
  // The user's value still names this program from above, and the file policy is gone, so only
  // this "0" can make the two checks below false.
  put(policy_key, L"ScreenSaveActive", L"0");
  EXPECT_FALSE(install_screen_saver(scr_, NativeWindow{}));
  EXPECT_FALSE(screen_saver_is_set(scr_));
}

// A missing path and a folder are both refused, and neither leaves a value in the registry.
TEST_F(ScreenSaverInstall, OnlyARegularFileIsInstalled) {
  EXPECT_FALSE(install_screen_saver(folder_ / L"missing" / L"Tidemere.scr", NativeWindow{}));
  EXPECT_FALSE(install_screen_saver(folder_ / L"mine", NativeWindow{}));  // a folder
  EXPECT_EQ(get(user_key, L"SCRNSAVE.EXE"), std::nullopt);
}

TEST_F(ScreenSaverInstall, QuotedValuesAndOtherInstalledCopies) {
  put(user_key, L"SCRNSAVE.EXE", L"\"" + scr_.wstring() + L"\"");
  EXPECT_TRUE(screen_saver_is_set(scr_));

  // Another copy counts only with its data files beside it.
  const std::filesystem::path other = folder_ / L"other" / L"TIDEMERE.SCR";
  // The name is in capitals here, so it has to match Tidemere.scr without regard to case. The data
  // files are then added one at a time: the first alone is not enough, and the copy counts once
  // both are there.
  touch(other);
  put(user_key, L"SCRNSAVE.EXE", other.wstring());
  EXPECT_FALSE(screen_saver_is_set(scr_));
  touch(other.parent_path() / L"assets" / L"aquarium" / L"clocks.tdc");
  EXPECT_FALSE(screen_saver_is_set(scr_));
  touch(other.parent_path() / L"assets" / L"aquarium" / L"aquarium.tdp");
  EXPECT_TRUE(screen_saver_is_set(scr_));

  // Any other file name is another program.
  const std::filesystem::path foreign = folder_ / L"other" / L"Bubbles.scr";
  // This file lies in the folder that now holds both data files, so its name is the only thing
  // that can rule it out.
  touch(foreign);
  put(user_key, L"SCRNSAVE.EXE", foreign.wstring());
  EXPECT_FALSE(screen_saver_is_set(scr_));
  // A lone quotation mark opens a quoted path that never closes and holds no name. It has to count
  // as "not set".
  put(user_key, L"SCRNSAVE.EXE", L"\"");
  EXPECT_FALSE(screen_saver_is_set(scr_));
}

}  // namespace
}  // namespace tidemere
