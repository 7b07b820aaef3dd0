/*
 * Derives a fish's trace name and body bend from its state, changing nothing.
 */
#include "life/fish.h"

#include <cmath>

namespace tidemere {

std::string_view activity_name(Activity activity) {
  switch (activity) {
    case Activity::cruise: return "cruise";
    case Activity::inspect: return "inspect";
    case Activity::hover: return "hover";
    case Activity::approach: return "approach";
    case Activity::startle: return "startle";
    case Activity::guided: return "guided";
    case Activity::gathering: return "gathering";
    case Activity::feeding: return "feeding";
  }
  return "cruise";
}

// The growing phase lag and amplitude send the swimming wave tailward. With zero drive only the
// turn term is left, bending the body against the sign of turn.
BodyBend body_bend(const Fish& f) {
  return {std::sin(f.swim_phase) * 0.115f * f.drive - 0.14f * f.turn,
          std::sin(f.swim_phase - 0.85f) * 0.23f * f.drive - 0.2f * f.turn,
          std::sin(f.swim_phase - 1.75f) * 0.4f * f.drive - 0.14f * f.turn};
}

}  // namespace tidemere
