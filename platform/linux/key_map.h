// Translation of X keysyms into the shell's virtual-key codes and typed
// characters. Pure functions, so the tables are tested without a server.
#pragma once

#include <cstdint>

namespace tidemere {

// The virtual-key code of a keysym, 0 for keys the program has no code for.
// Give the keysym of the key's unshifted level (so Shift+1 is still '1'),
// except on the keypad, where the Num Lock level decides digit or arrow.
uint32_t virtual_key_from_keysym(unsigned long keysym);

// The Unicode character a keysym types (Latin-1 keysyms, the Unicode keysym
// range, and the control characters of Enter, Tab, Backspace and Escape),
// 0 when it types nothing.
uint32_t character_from_keysym(unsigned long keysym);

// True for keysyms of the numeric keypad, whose meaning depends on Num Lock.
bool is_keypad_keysym(unsigned long keysym);

}  // namespace tidemere
