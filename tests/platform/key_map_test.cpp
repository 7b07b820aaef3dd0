/*
 * Checks how X keysyms are translated in two separate ways: into the virtual key that a press is
 * reported as, and into the character that it types. Both run through a table of keysyms and
 * expected values, in which 0 means no translation. A third test asks whether a keysym belongs to
 * the keypad. The functions take plain numbers, so no X server is needed.
 */
#include "platform/linux/key_map.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/virtual_keys.h"

namespace tidemere {
namespace {

TEST(KeyMap, KeysymsBecomeWindowsVirtualKeys) {
  struct Case {
    unsigned long keysym;
    uint32_t key;
  };
  // Several keysyms may share one key: XK_plus and XK_equal both give vk_oem_plus, and letters
  // give their capital in either case. XK_exclam gives 0 here although it types a character below.
  const Case cases[] = {
      {XK_Escape, vk_escape},     {XK_space, vk_space},       {XK_Return, vk_return},
      {XK_KP_Enter, vk_return},   {XK_Tab, vk_tab},           {XK_ISO_Left_Tab, vk_tab},
      {XK_Left, vk_left},         {XK_Up, vk_up},             {XK_Right, vk_right},
      {XK_Down, vk_down},         {XK_a, 'A'},                {XK_z, 'Z'},
      {XK_G, 'G'},                {XK_0, '0'},                {XK_9, '9'},
      {XK_F1, vk_f1},             {XK_F10, vk_f10},           {XK_F11, vk_f11},
      {XK_F12, vk_f12},           {XK_plus, vk_oem_plus},     {XK_equal, vk_oem_plus},
      {XK_minus, vk_oem_minus},   {XK_KP_Add, vk_add},        {XK_KP_Subtract, vk_subtract},
      {XK_KP_7, vk_numpad0 + 7},  {XK_KP_Home, vk_home},      {XK_Alt_L, vk_menu},
      {XK_Shift_R, vk_shift},     {XK_Menu, vk_apps},         {XK_BackSpace, vk_back},
      {XK_F13, 0},                {XK_exclam, 0},             {0x01000416, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(virtual_key_from_keysym(c.keysym), c.key) << std::hex << c.keysym;
  }
}

TEST(KeyMap, KeysymsTypeTheirCharacters) {
  struct Case {
    unsigned long keysym;
    uint32_t character;
  };
  // A keysym of 0x01000000 or more carries a Unicode code point in its low bits, so 0x0100263A
  // gives 0x263A.
  const Case cases[] = {
      {XK_a, 'a'},         {XK_A, 'A'},          {XK_exclam, '!'},      {XK_space, ' '},
      {XK_Return, '\r'},   {XK_Tab, '\t'},       {XK_BackSpace, 0x08},  {XK_Escape, 0x1B},
      {XK_eacute, 0xE9},   {XK_KP_5, '5'},       {XK_KP_Add, '+'},      {0x01000416, 0x416},
      {0x0100263A, 0x263A}, {XK_Left, 0},        {XK_F1, 0},            {XK_Shift_L, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(character_from_keysym(c.keysym), c.character) << std::hex << c.keysym;
  }
}

TEST(KeyMap, KeypadKeysymsAreRecognised) {
  EXPECT_TRUE(is_keypad_keysym(XK_KP_End));
  EXPECT_TRUE(is_keypad_keysym(XK_KP_1));
  EXPECT_TRUE(is_keypad_keysym(XK_KP_Equal));
  EXPECT_FALSE(is_keypad_keysym(XK_End));
  EXPECT_FALSE(is_keypad_keysym(XK_1));
}

}  // namespace
}  // namespace tidemere
