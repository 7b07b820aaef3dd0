/*
 * Turns X keysyms into virtual-key codes or typed characters by range checks first, then by table
 * or switch, with 0 as the answer for no match.
 */
#include "platform/linux/key_map.h"

#include "platform/linux/key_table.h"

namespace tidemere {

uint32_t virtual_key_from_keysym(unsigned long keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<uint32_t>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<uint32_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<uint32_t>(keysym);
  // The twelve function keysyms are consecutive, so XK_F3 gives vk_f1 + 2.
  if (keysym >= XK_F1 && keysym <= XK_F12) return static_cast<uint32_t>(vk_f1 + (keysym - XK_F1));
  for (const KeysymKey& entry : keysym_keys) {
    if (entry.keysym == keysym) return entry.key;
  }
  return 0;
}

uint32_t character_from_keysym(unsigned long keysym) {
  // These keysyms lie outside the Latin-1 range tested below, so their control characters are
  // spelled out.
  switch (keysym) {
    case XK_Return:
    case XK_KP_Enter:
      return '\r';
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return '\t';
    case XK_BackSpace:
      return 0x08;
    case XK_Escape:
      return 0x1B;
    default:
      break;
  }
  // The gap 0x7F to 0x9F holds control codes, not printable characters.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
    return static_cast<uint32_t>(keysym);  // Latin-1 keysyms are their code points
  }
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<uint32_t>('0' + (keysym - XK_KP_0));
  switch (keysym) {
    case XK_KP_Space: return ' ';
    case XK_KP_Multiply: return '*';
    case XK_KP_Add: return '+';
    case XK_KP_Subtract: return '-';
    case XK_KP_Decimal: return '.';
    case XK_KP_Divide: return '/';
    default: break;
  }
  // Keysyms 0x01000100..0x0110FFFF carry a Unicode code point directly.
  if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) return static_cast<uint32_t>(keysym - 0x01000000);
  return 0;
}

// The range also takes in the keypad's Enter and navigation keysyms, and ends just before XK_F1.
bool is_keypad_keysym(unsigned long keysym) {
  return keysym >= XK_KP_Space && keysym <= XK_KP_Equal;
}

}  // namespace tidemere
