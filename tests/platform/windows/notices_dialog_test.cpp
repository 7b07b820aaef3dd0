// The notices dialog from its resource template, driven from a second
// thread while the test's main thread sits in the modal dialog: the
// template's controls where its dialog units put them, the texts in the
// display language, the selection replacing the text from the top, the
// owner disabled while it is open, and each way of closing it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/notices_window.h"
#include "platform/windows/notices_dialog.h"
#include "platform/windows/wide_text.h"

namespace tidemere {
namespace {

std::wstring window_text(HWND window) {
  wchar_t buffer[4096] = {};
  GetWindowTextW(window, buffer, 4096);
  return buffer;
}

std::wstring class_of(HWND window) {
  wchar_t buffer[64] = {};
  GetClassNameW(window, buffer, 64);
  return buffer;
}

// A long text, so the edit control has somewhere to scroll.
std::string notice_text(int i) {
  std::string text = "component " + std::to_string(i) + "\n\n";
  for (int line = 0; line < 80; ++line) text += "line " + std::to_string(line) + " of notice " + std::to_string(i) + "\n";
  return text;
}

NoticesWindowContent japanese_content() {
  NoticesWindowContent content;
  content.caption = "オープンソース表記";
  content.close_label = "閉じる";
  content.titles = {"Sokol  ·  zlib", "libwebp 1.6.0  ·  BSD-3-Clause", "ONNX Runtime 1.20.1  ·  MIT"};
  content.text_of = notice_text;
  return content;
}

std::wstring with_crlf(const std::string& text) {
  std::wstring out;
  for (wchar_t c : widen(text)) {
    if (c == L'\n') out += L'\r';
    out += c;
  }
  return out;
}

// The owner: a plain top-level window of the test's main thread.
struct Owner {
  HWND window = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ~Owner() { DestroyWindow(window); }
  NativeWindow native() const {
    NativeWindow w;
    w.window = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window));
    return w;
  }
};

// The control that has the keyboard focus on a thread.
HWND focus_of(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

BOOL CALLBACK cancel_dialog(HWND window, LPARAM) {
  if (class_of(window) == L"#32770") PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

// Cancels whatever dialog the thread still shows when it goes out of
// scope, so a failed check ends the test instead of leaving it waiting in
// the modal loop.
struct CancelLeftovers {
  DWORD thread;
  ~CancelLeftovers() { EnumThreadWindows(thread, cancel_dialog, 0); }
};

// The dialog with this caption once it is up: shown, with the focus in it.
HWND wait_for_dialog(const std::wstring& caption, DWORD thread) {
  for (int i = 0; i < 200; ++i) {
    const HWND dialog = FindWindowW(L"#32770", caption.c_str());
    const HWND focus = focus_of(thread);
    if (dialog && IsWindowVisible(dialog) && focus && IsChild(dialog, focus)) return dialog;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

bool wait_until_gone(HWND dialog) {
  for (int i = 0; i < 200 && IsWindow(dialog); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return !IsWindow(dialog);
}

// The rectangle of a child in its dialog's client coordinates.
RECT child_rect(HWND dialog, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A control's place in dialog units as the dialog manager lays it out:
// its origin and its size converted each on their own.
RECT dialog_units(HWND dialog, int x, int y, int w, int h) {
  RECT r{x, y, w, h};
  MapDialogRect(dialog, &r);
  return {r.left, r.top, r.left + r.right, r.top + r.bottom};
}

TEST(NoticesDialog, TheTemplateShowsTheFirstEntryInTheDisplayLanguage) {
  const NoticesWindowContent content = japanese_content();
  Owner owner;
  ASSERT_NE(owner.window, nullptr);
  std::atomic<bool> checked{false};
  const DWORD thread = GetCurrentThreadId();
  std::thread driver([&] {
    const CancelLeftovers rescue{thread};
    const HWND dialog = wait_for_dialog(widen(content.caption), thread);
    ASSERT_NE(dialog, nullptr) << "the dialog did not open";
    EXPECT_FALSE(IsWindowEnabled(owner.window)) << "modal over its owner";
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner.window);

    const HWND list = GetDlgItem(dialog, TIDEMERE_NOTICES_LIST);
    const HWND text = GetDlgItem(dialog, TIDEMERE_NOTICES_TEXT);
    const HWND close = GetDlgItem(dialog, IDOK);
    ASSERT_TRUE(list && text && close);
    EXPECT_EQ(class_of(list), L"ComboBox");
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    EXPECT_EQ(class_of(text), L"Edit");
    const LONG text_style = GetWindowLongW(text, GWL_STYLE);
    EXPECT_TRUE((text_style & ES_MULTILINE) && (text_style & ES_READONLY) && (text_style & WS_VSCROLL));
    EXPECT_EQ(window_text(close), L"閉じる");
    EXPECT_TRUE(GetWindowLongW(close, GWL_STYLE) & BS_DEFPUSHBUTTON);
    EXPECT_EQ(focus_of(thread), list) << "the first control takes the focus";

    // Where the template's dialog units put them.
    const RECT edit_at = child_rect(dialog, text), edit_want = dialog_units(dialog, 9, 29, 282, 145);
    EXPECT_EQ(edit_at.left, edit_want.left);
    EXPECT_EQ(edit_at.top, edit_want.top);
    EXPECT_EQ(edit_at.right, edit_want.right);
    EXPECT_EQ(edit_at.bottom, edit_want.bottom);
    const RECT close_at = child_rect(dialog, close), close_want = dialog_units(dialog, 221, 182, 70, 16);
    EXPECT_EQ(close_at.left, close_want.left);
    EXPECT_EQ(close_at.top, close_want.top);
    EXPECT_EQ(close_at.right, close_want.right);
    const RECT list_at = child_rect(dialog, list), list_want = dialog_units(dialog, 9, 8, 282, 120);
    EXPECT_EQ(list_at.left, list_want.left);
    EXPECT_EQ(list_at.top, list_want.top);
    EXPECT_EQ(list_at.right, list_want.right);
    RECT client{};
    GetClientRect(dialog, &client);
    const RECT whole = dialog_units(dialog, 0, 0, 300, 206);
    EXPECT_EQ(client.right, whole.right);
    EXPECT_EQ(client.bottom, whole.bottom);

    // Every title in order, the first selected and shown from the top.
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) {
      wchar_t title[256] = {};
      SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(title));
      EXPECT_EQ(std::wstring(title), widen(content.titles[static_cast<size_t>(i)]));
    }
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(window_text(text), with_crlf(notice_text(0)));
    DWORD from = 1, to = 1;
    SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 0u);

    // Scrolled down, then another entry: its whole text, from the top.
    SendMessageW(text, EM_LINESCROLL, 0, 40);
    EXPECT_GT(SendMessageW(text, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessageW(list, CB_SETCURSEL, 2, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(TIDEMERE_NOTICES_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(window_text(text), with_crlf(notice_text(2)));
    EXPECT_EQ(SendMessageW(text, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    checked = true;
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  show_notices_window(owner.native(), content);
  driver.join();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(IsWindowEnabled(owner.window)) << "the owner takes input again";
}

TEST(NoticesDialog, EnterEscapeAndTheCloseBoxEachCloseIt) {
  NoticesWindowContent content = japanese_content();
  content.caption = "Open source notices";
  content.close_label = "Close";
  enum Way { enter, escape, close_box };
  const DWORD thread = GetCurrentThreadId();
  for (const Way way : {enter, escape, close_box}) {
    std::atomic<bool> found{false};
    std::atomic<bool> closed{false};
    std::thread driver([&] {
      const CancelLeftovers rescue{thread};
      const HWND dialog = wait_for_dialog(L"Open source notices", thread);
      if (!dialog) return;
      found = true;
      // The keys go to the focused control, as typed; the dialog's own
      // message loop turns them into its commands.
      const HWND focus = focus_of(thread);
      if (way == enter) PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 0);
      if (way == escape) PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0);
      if (way == close_box) PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      closed = wait_until_gone(dialog);
    });
    show_notices_window(NativeWindow{}, content);
    driver.join();
    EXPECT_TRUE(found) << "way " << way;
    EXPECT_TRUE(closed) << "way " << way;
  }
}

}  // namespace
}  // namespace tidemere
