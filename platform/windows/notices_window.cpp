// The open-source notices on Win32: the modal dialog of the executable's
// resource template (the component list as a drop-down list, the selected
// component's text in a read-only, scrollable edit control, and Close),
// captioned and labelled in the display language when it opens.
#include "platform/notices_window.h"

#include <windows.h>

#include <string>

#include "platform/windows/notices_dialog.h"
#include "platform/windows/wide_text.h"

namespace tidemere {
namespace {

// Edit controls want CR LF line ends.
std::wstring with_crlf(const std::string& utf8) {
  const std::wstring text = widen(utf8);
  std::wstring out;
  out.reserve(text.size() + text.size() / 16);
  for (wchar_t c : text) {
    if (c == L'\n') out += L'\r';
    out += c;
  }
  return out;
}

void show_selection(HWND dialog, const NoticesWindowContent& content) {
  const LRESULT i = SendDlgItemMessageW(dialog, TIDEMERE_NOTICES_LIST, CB_GETCURSEL, 0, 0);
  if (i < 0 || static_cast<size_t>(i) >= content.titles.size()) return;
  const HWND text = GetDlgItem(dialog, TIDEMERE_NOTICES_TEXT);
  SetWindowTextW(text, with_crlf(content.text_of(static_cast<int>(i))).c_str());
  SendMessageW(text, EM_SETSEL, 0, 0);
  SendMessageW(text, EM_SCROLLCARET, 0, 0);
}

INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* content = reinterpret_cast<const NoticesWindowContent*>(l);
      SetWindowLongPtrW(dialog, DWLP_USER, l);
      SetWindowTextW(dialog, widen(content->caption).c_str());
      SetDlgItemTextW(dialog, IDOK, widen(content->close_label).c_str());
      for (const std::string& title : content->titles) {
        SendDlgItemMessageW(dialog, TIDEMERE_NOTICES_LIST, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(widen(title).c_str()));
      }
      SendDlgItemMessageW(dialog, TIDEMERE_NOTICES_LIST, CB_SETCURSEL, 0, 0);
      show_selection(dialog, *content);
      return TRUE;  // the focus goes to the first control, the list
    }
    case WM_COMMAND: {
      const auto* content = reinterpret_cast<const NoticesWindowContent*>(GetWindowLongPtrW(dialog, DWLP_USER));
      // OK and Cancel (Enter, Escape, the close box) end the dialog.
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (content && LOWORD(w) == TIDEMERE_NOTICES_LIST && HIWORD(w) == CBN_SELCHANGE) {
        show_selection(dialog, *content);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void show_notices_window(const NativeWindow& owner_window, const NoticesWindowContent& content) {
  const HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(owner_window.window));
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(TIDEMERE_NOTICES_DIALOG), owner, procedure,
                  reinterpret_cast<LPARAM>(&content));
  if (owner) SetForegroundWindow(owner);
}

}  // namespace tidemere
