// Key codes of the shell's one event vocabulary: the Windows virtual-key
// numbers, so the window logic is written once for both platforms. Letters
// and top-row digits are their upper-case ASCII codes ('A'..'Z', '0'..'9').
#pragma once

#include <cstdint>

namespace tidemere {

inline constexpr uint32_t vk_back = 0x08;
inline constexpr uint32_t vk_tab = 0x09;
inline constexpr uint32_t vk_return = 0x0D;
inline constexpr uint32_t vk_shift = 0x10;
inline constexpr uint32_t vk_control = 0x11;
inline constexpr uint32_t vk_menu = 0x12;  // Alt
inline constexpr uint32_t vk_pause = 0x13;
inline constexpr uint32_t vk_capital = 0x14;
inline constexpr uint32_t vk_escape = 0x1B;
inline constexpr uint32_t vk_space = 0x20;
inline constexpr uint32_t vk_prior = 0x21;  // Page Up
inline constexpr uint32_t vk_next = 0x22;   // Page Down
inline constexpr uint32_t vk_end = 0x23;
inline constexpr uint32_t vk_home = 0x24;
inline constexpr uint32_t vk_left = 0x25;
inline constexpr uint32_t vk_up = 0x26;
inline constexpr uint32_t vk_right = 0x27;
inline constexpr uint32_t vk_down = 0x28;
inline constexpr uint32_t vk_snapshot = 0x2C;
inline constexpr uint32_t vk_insert = 0x2D;
inline constexpr uint32_t vk_delete = 0x2E;
inline constexpr uint32_t vk_lwin = 0x5B;
inline constexpr uint32_t vk_rwin = 0x5C;
inline constexpr uint32_t vk_apps = 0x5D;  // the context-menu key
inline constexpr uint32_t vk_numpad0 = 0x60;  // ..vk_numpad0 + 9
inline constexpr uint32_t vk_multiply = 0x6A;
inline constexpr uint32_t vk_add = 0x6B;
inline constexpr uint32_t vk_separator = 0x6C;
inline constexpr uint32_t vk_subtract = 0x6D;
inline constexpr uint32_t vk_decimal = 0x6E;
inline constexpr uint32_t vk_divide = 0x6F;
inline constexpr uint32_t vk_f1 = 0x70;  // ..vk_f1 + 11 is F12
inline constexpr uint32_t vk_f10 = 0x79;
inline constexpr uint32_t vk_f11 = 0x7A;
inline constexpr uint32_t vk_f12 = 0x7B;
inline constexpr uint32_t vk_numlock = 0x90;
inline constexpr uint32_t vk_scroll = 0x91;
inline constexpr uint32_t vk_oem_1 = 0xBA;       // ;:
inline constexpr uint32_t vk_oem_plus = 0xBB;    // =+ on the main keyboard
inline constexpr uint32_t vk_oem_comma = 0xBC;
inline constexpr uint32_t vk_oem_minus = 0xBD;   // -_ on the main keyboard
inline constexpr uint32_t vk_oem_period = 0xBE;
inline constexpr uint32_t vk_oem_2 = 0xBF;       // /?
inline constexpr uint32_t vk_oem_3 = 0xC0;       // `~
inline constexpr uint32_t vk_oem_4 = 0xDB;       // [{
inline constexpr uint32_t vk_oem_5 = 0xDC;       // \|
inline constexpr uint32_t vk_oem_6 = 0xDD;       // ]}
inline constexpr uint32_t vk_oem_7 = 0xDE;       // '"

}  // namespace tidemere
