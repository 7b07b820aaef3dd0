// X keysyms that have a virtual-key code of their own. Letters and digits
// are mapped by range in key_map.cpp and are not listed here.
#pragma once

#include <X11/keysym.h>

#include <cstdint>

#include "platform/virtual_keys.h"

namespace tidemere {

struct KeysymKey {
  unsigned long keysym;
  uint32_t key;
};

inline constexpr KeysymKey keysym_keys[] = {
    {XK_BackSpace, vk_back},     {XK_Tab, vk_tab},           {XK_ISO_Left_Tab, vk_tab},
    {XK_Return, vk_return},      {XK_KP_Enter, vk_return},   {XK_Escape, vk_escape},
    {XK_space, vk_space},        {XK_Pause, vk_pause},       {XK_Caps_Lock, vk_capital},
    {XK_Shift_L, vk_shift},      {XK_Shift_R, vk_shift},     {XK_Control_L, vk_control},
    {XK_Control_R, vk_control},  {XK_Alt_L, vk_menu},        {XK_Alt_R, vk_menu},
    {XK_Meta_L, vk_menu},        {XK_Meta_R, vk_menu},       {XK_ISO_Level3_Shift, vk_menu},
    {XK_Super_L, vk_lwin},       {XK_Super_R, vk_rwin},      {XK_Menu, vk_apps},
    {XK_Prior, vk_prior},        {XK_Next, vk_next},         {XK_End, vk_end},
    {XK_Home, vk_home},          {XK_Left, vk_left},         {XK_Up, vk_up},
    {XK_Right, vk_right},        {XK_Down, vk_down},         {XK_Print, vk_snapshot},
    {XK_Insert, vk_insert},      {XK_Delete, vk_delete},     {XK_Num_Lock, vk_numlock},
    {XK_Scroll_Lock, vk_scroll},
    // Keypad with Num Lock off: the navigation keys it doubles as.
    {XK_KP_Prior, vk_prior},     {XK_KP_Next, vk_next},      {XK_KP_End, vk_end},
    {XK_KP_Home, vk_home},       {XK_KP_Left, vk_left},      {XK_KP_Up, vk_up},
    {XK_KP_Right, vk_right},     {XK_KP_Down, vk_down},      {XK_KP_Insert, vk_insert},
    {XK_KP_Delete, vk_delete},
    // Keypad digits and operators.
    {XK_KP_0, vk_numpad0},       {XK_KP_1, vk_numpad0 + 1},  {XK_KP_2, vk_numpad0 + 2},
    {XK_KP_3, vk_numpad0 + 3},   {XK_KP_4, vk_numpad0 + 4},  {XK_KP_5, vk_numpad0 + 5},
    {XK_KP_6, vk_numpad0 + 6},   {XK_KP_7, vk_numpad0 + 7},  {XK_KP_8, vk_numpad0 + 8},
    {XK_KP_9, vk_numpad0 + 9},   {XK_KP_Multiply, vk_multiply}, {XK_KP_Add, vk_add},
    {XK_KP_Separator, vk_separator}, {XK_KP_Subtract, vk_subtract},
    {XK_KP_Decimal, vk_decimal}, {XK_KP_Divide, vk_divide},
    // Punctuation of a US main keyboard (its unshifted symbols).
    {XK_semicolon, vk_oem_1},    {XK_equal, vk_oem_plus},    {XK_plus, vk_oem_plus},
    {XK_comma, vk_oem_comma},    {XK_minus, vk_oem_minus},   {XK_period, vk_oem_period},
    {XK_slash, vk_oem_2},        {XK_grave, vk_oem_3},       {XK_bracketleft, vk_oem_4},
    {XK_backslash, vk_oem_5},    {XK_bracketright, vk_oem_6}, {XK_apostrophe, vk_oem_7},
};

}  // namespace tidemere
