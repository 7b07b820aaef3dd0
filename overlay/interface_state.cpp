/*
 * Picks the label language: settings 1..6 become indices 0..5, others follow the system language,
 * or 1 if that is out of range.
 */
#include "overlay/interface_state.h"

namespace tidemere {

int interface_language(const InterfaceState& state) {
  const int value = state.panel.open ? state.panel.language : state.applied_language;
  if (value >= 1 && value <= 6) return value - 1;
  return state.system_language >= 0 && state.system_language < 6 ? state.system_language : 1;
}

}  // namespace tidemere
