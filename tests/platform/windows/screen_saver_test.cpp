// Tidemere.scr run the way Windows runs a screen saver: /p draws into the
// preview window it is given and ends with it, /s covers the screen and ends
// on a key press. Each run gets its own %LOCALAPPDATA%.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tidemere {
namespace {

// Generous limits that only keep a broken run from hanging the suite; a
// healthy run under Wine takes a few seconds.
constexpr DWORD start_limit_ms = 60000;
constexpr DWORD exit_limit_ms = 60000;

void pump_own_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Waits for the process while answering our own windows' messages (the
// preview's parent lives on this thread). True when it ended in time.
bool wait_for_exit(HANDLE process, DWORD limit_ms) {
  const ULONGLONG end = GetTickCount64() + limit_ms;
  while (GetTickCount64() < end) {
    const DWORD result = MsgWaitForMultipleObjects(1, &process, FALSE, 50, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0) return true;
    pump_own_messages();
  }
  return false;
}

struct FindOwned {
  DWORD process_id;
  HWND found;
};

BOOL CALLBACK find_owned_window(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<FindOwned*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner == search->process_id && IsWindowVisible(window) && std::wstring(name) == L"TidemereWindow") {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

class ScreenSaver : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    data_ = std::filesystem::path(temp) / (L"tidemere-scr-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(data_);
    SetEnvironmentVariableW(L"LOCALAPPDATA", data_.c_str());
    program_ = std::filesystem::absolute(std::filesystem::path(TIDEMERE_BIN_DIR) / "Tidemere.scr");
    ASSERT_TRUE(std::filesystem::exists(program_));
  }
  void TearDown() override {
    if (process_.hProcess) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, 5000);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    std::error_code ignored;
    std::filesystem::remove_all(data_, ignored);
  }

  void start(const std::wstring& arguments) {
    std::wstring command = L"\"" + program_.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    ASSERT_TRUE(CreateProcessW(program_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process_));
  }

  DWORD exit_code() {
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

  std::filesystem::path data_;
  std::filesystem::path program_;
  PROCESS_INFORMATION process_{};
};

TEST_F(ScreenSaver, PreviewDrawsInsideItsParentAndEndsWithIt) {
  HWND parent = CreateWindowExW(0, L"STATIC", L"preview", WS_POPUP | WS_VISIBLE, 40, 40, 152, 112, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  start(L"/p " + std::to_wstring(reinterpret_cast<uintptr_t>(parent)));

  HWND child = nullptr;
  const ULONGLONG end = GetTickCount64() + start_limit_ms;
  while (!child && GetTickCount64() < end) {
    pump_own_messages();
    child = FindWindowExW(parent, nullptr, L"TidemereWindow", nullptr);
    if (!child) Sleep(20);
  }
  ASSERT_NE(child, nullptr) << "no preview window appeared in the parent";
  RECT client{};
  GetClientRect(child, &client);
  EXPECT_EQ(client.right - client.left, 152);
  EXPECT_EQ(client.bottom - client.top, 112);

  DestroyWindow(parent);
  ASSERT_TRUE(wait_for_exit(process_.hProcess, exit_limit_ms)) << "the preview outlived its parent";
  EXPECT_EQ(exit_code(), 0u);
}

TEST_F(ScreenSaver, FullScreenRunEndsOnAKeyPress) {
  start(L"/s");
  FindOwned search{process_.dwProcessId, nullptr};
  const ULONGLONG end = GetTickCount64() + start_limit_ms;
  while (!search.found && GetTickCount64() < end) {
    EnumWindows(find_owned_window, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(20);
  }
  ASSERT_NE(search.found, nullptr) << "the screen saver showed no window";
  RECT bounds{};
  GetWindowRect(search.found, &bounds);
  EXPECT_EQ(bounds.right - bounds.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(bounds.bottom - bounds.top, GetSystemMetrics(SM_CYSCREEN));
  // Still running until the key comes.
  EXPECT_EQ(WaitForSingleObject(process_.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  PostMessageW(search.found, WM_KEYDOWN, 'A', 1);
  ASSERT_TRUE(wait_for_exit(process_.hProcess, exit_limit_ms)) << "a key press did not end the screen saver";
  EXPECT_EQ(exit_code(), 0u);
}

}  // namespace
}  // namespace tidemere
