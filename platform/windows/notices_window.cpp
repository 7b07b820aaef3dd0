// The open-source notices on Win32: a modal window with the component list
// (a drop-down list), the selected component's text in a read-only,
// scrollable edit control, and Close. Built from code rather than a
// resource template, laid out in the dialog units of its 300 x 206 design.
#include "platform/notices_window.h"

#include <windows.h>

#include <string>

#include "platform/windows/wide_text.h"

namespace tidemere {
namespace {

constexpr int list_id = 121, text_id = 122;
const wchar_t* const class_name = L"TidemereNotices";

struct State {
  const NoticesWindowContent* content = nullptr;
  HWND list = nullptr, text = nullptr, close = nullptr;
  HFONT font = nullptr;
  bool done = false;
};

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

void show_selection(State& s) {
  const LRESULT i = SendMessageW(s.list, CB_GETCURSEL, 0, 0);
  if (i < 0 || static_cast<size_t>(i) >= s.content->titles.size()) return;
  SetWindowTextW(s.text, with_crlf(s.content->text_of(static_cast<int>(i))).c_str());
  SendMessageW(s.text, EM_SETSEL, 0, 0);
  SendMessageW(s.text, EM_SCROLLCARET, 0, 0);
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* s = reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (!s) break;
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
        s->done = true;
        return 0;
      }
      if (LOWORD(w) == list_id && HIWORD(w) == CBN_SELCHANGE) {
        show_selection(*s);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (s) s->done = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

void show_notices_window(const NativeWindow& owner_window, const NoticesWindowContent& content) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = class_name;
  RegisterClassExW(&wc);  // fails harmlessly when already registered

  const HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(owner_window.window));
  State state;
  state.content = &content;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    state.font = CreateFontIndirectW(&metrics.lfMessageFont);

  // Dialog units of the design to pixels of the system font.
  const LONG base = GetDialogBaseUnits();
  const auto x = [&](int du) { return MulDiv(du, LOWORD(base), 4); };
  const auto y = [&](int du) { return MulDiv(du, HIWORD(base), 8); };
  RECT frame{0, 0, x(300), y(206)};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  RECT area{};
  if (owner) GetWindowRect(owner, &area);
  else SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, class_name, widen(content.caption).c_str(), style,
                                      (area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2,
                                      width, height, owner, nullptr, instance, nullptr);
  if (!window) {
    if (state.font) DeleteObject(state.font);
    return;
  }
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  state.list = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                               x(9), y(8), x(282), y(120), window, reinterpret_cast<HMENU>(list_id), instance, nullptr);
  state.text = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                               x(9), y(29), x(282), y(145), window, reinterpret_cast<HMENU>(text_id), instance, nullptr);
  state.close = CreateWindowExW(0, L"BUTTON", widen(content.close_label).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, x(221), y(182), x(70), y(16),
                                window, reinterpret_cast<HMENU>(IDOK), instance, nullptr);
  for (HWND child : {state.list, state.text, state.close})
    if (state.font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  for (const std::string& title : content.titles)
    SendMessageW(state.list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(title).c_str()));
  SendMessageW(state.list, CB_SETCURSEL, 0, 0);
  show_selection(state);

  // Modal: the owner takes no input until the notices are closed.
  if (owner) EnableWindow(owner, FALSE);
  ShowWindow(window, SW_SHOW);
  SetFocus(state.close);
  MSG message;
  while (!state.done && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  if (owner) EnableWindow(owner, TRUE);
  DestroyWindow(window);
  if (owner) SetForegroundWindow(owner);
  if (state.font) DeleteObject(state.font);
}

}  // namespace tidemere
