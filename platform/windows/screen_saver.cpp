/*
 * Tells from the registry whether a given file is the screen saver in force, and puts it in force
 * by writing the user's value or opening the system's dialog. Both public functions look at the
 * policy values as well as the user's, since a policy overrides what the user has set. Nothing is
 * cached, so each call sees the settings as they are at that moment.
 */
#include "platform/screen_saver.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <system_error>

namespace tidemere {
namespace {

constexpr const wchar_t* policy_key = L"Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop";
constexpr const wchar_t* user_key = L"Control Panel\\Desktop";
constexpr DWORD value_buffer_bytes = 65536;

// A string value of the current user's key; missing or unreadable is empty.
std::wstring read_value(const wchar_t* key, const wchar_t* name) {
  // 65536 bytes are 32768 UTF-16 units. A longer value makes the call fail and so reads as empty.
  std::wstring buffer(value_buffer_bytes / sizeof(wchar_t), L'\0');
  DWORD bytes = value_buffer_bytes;
  // No expansion: the value is used as it was written.
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                   buffer.data(), &bytes) != ERROR_SUCCESS) {
    return {};
  }
  // The returned byte count includes the terminator. Cutting at the first null lets the result
  // compare equal to literals such as L"0".
  buffer.resize(wcsnlen(buffer.c_str(), bytes / sizeof(wchar_t)));
  return buffer;
}

// A failed query counts as off.
bool screen_savers_active() {
  BOOL active = FALSE;
  return SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0) && active;
}

bool same_name_ignoring_case(const std::wstring& a, const wchar_t* b) {
  return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

bool plain_file(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link to a file is refused. With the error argument
  // a missing file gives false instead of an exception.
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

}  // namespace

bool screen_saver_is_set(const std::filesystem::path& screen_saver_file) {
  if (!screen_savers_active()) return false;
  if (read_value(policy_key, L"ScreenSaveActive") == L"0") return false;
  std::wstring configured = read_value(policy_key, L"SCRNSAVE.EXE");
  if (configured.empty()) configured = read_value(user_key, L"SCRNSAVE.EXE");
  // The length test keeps a lone quote from being taken for a pair. A value of just two quotes
  // becomes empty and is caught below.
  if (configured.size() > 1 && configured.front() == L'"' && configured.back() == L'"') {
    configured = configured.substr(1, configured.size() - 2);
  }
  if (configured.empty()) return false;
  std::error_code error;
  // This compares the files themselves, so two spellings of one path match. An error, such as a
  // missing file, falls through to the comparison by name.
  if (std::filesystem::equivalent(configured, screen_saver_file, error) && !error) return true;
  // A short 8.3 name or another installed copy: that copy counts when its
  // data files are beside it.
  std::wstring long_path(32768, L'\0');
  const DWORD length = GetLongPathNameW(configured.c_str(), long_path.data(), static_cast<DWORD>(long_path.size()));
  // Zero means failure, and a length at or above the buffer size means the path did not fit.
  if (length == 0 || length >= long_path.size()) return false;
  long_path.resize(length);
  const std::filesystem::path found(long_path);
  if (!same_name_ignoring_case(found.filename().wstring(), L"Tidemere.scr")) return false;
  const std::filesystem::path folder = found.parent_path();
  return plain_file(folder / L"assets" / L"aquarium" / L"clocks.tdc") &&
         plain_file(folder / L"assets" / L"aquarium" / L"aquarium.tdp");
}

bool install_screen_saver(const std::filesystem::path& screen_saver_file, const NativeWindow& owner_window) {
  if (!plain_file(screen_saver_file)) return false;
  const std::wstring policy_file = read_value(policy_key, L"SCRNSAVE.EXE");
  if (!policy_file.empty() || read_value(policy_key, L"ScreenSaveActive") == L"0") return false;
  const std::wstring path = screen_saver_file.wstring();
  if (screen_savers_active()) {
    // The registry wants the size in bytes with the terminator, hence the one added.
    const DWORD bytes = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
    if (RegSetKeyValueW(HKEY_CURRENT_USER, user_key, L"SCRNSAVE.EXE", REG_SZ, path.c_str(), bytes) !=
        ERROR_SUCCESS) {
      return false;
    }
    SendNotifyMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0);
    return true;
  }
  // Screen savers are off: the system's own dialog, with this one chosen,
  // lets the user turn them on.
  wchar_t system_folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system_folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const std::wstring rundll = std::wstring(system_folder) + L"\\rundll32.exe";
  const std::wstring parameters = L"desk.cpl,InstallScreenSaver " + path;
  HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(owner_window.window));
  const auto result = reinterpret_cast<intptr_t>(
      ShellExecuteW(owner, L"open", rundll.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a value above 32. It means the dialog was started, not that
  // the user accepted it.
  return result > 32;
}

}  // namespace tidemere
