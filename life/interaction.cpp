#include "life/interaction.h"

#include <algorithm>

#include "life/aquarium.h"
#include "life/fish_responses.h"

namespace tidemere {

bool admit_event(Aquarium& aq, int kind_value, int width, int height) {
  const auto kind = static_cast<InteractionKind>(kind_value);
  if (kind_value <= 0 || kind_value > 11 || width <= 0 || height <= 0) return false;
  const double t = aq.clock;
  const bool minor = kind == InteractionKind::person || kind == InteractionKind::hand || kind == InteractionKind::wave ||
                     kind == InteractionKind::motion;
  if (minor && t < aq.minor_block) return false;
  if (kind == InteractionKind::hand && t < aq.hand_block) return false;
  switch (kind) {
    case InteractionKind::person: aq.hand_block = t + 3.5; break;
    case InteractionKind::beckon:
      aq.minor_block = t + 1.5;
      aq.hand_block = t + 3.5;
      break;
    case InteractionKind::clap: case InteractionKind::knock: case InteractionKind::farewell:
      aq.hand_block = t + 2.4;
      aq.minor_block = t + 0.85;
      break;
    case InteractionKind::left: case InteractionKind::right: aq.hand_block = t + 3.1; break;
    case InteractionKind::push:
      aq.hand_block = t + 3.1;
      aq.minor_block = t + 1.5;
      break;
    default: break;
  }
  return true;
}

void respond_reef(Aquarium& aq, int kind_value, float x, float y, float vx, float vy, float aspect) {
  if (aq.director.scene >= first_habitat_scene) return;
  FishSchool& school = aq.school;
  const ReefLayout& layout = reef_layout_of(aq, aq.director.scene);
  switch (static_cast<InteractionKind>(kind_value)) {
    case InteractionKind::person: case InteractionKind::beckon: gather(school, screen_to_tank(x, y, aspect, false)); break;
    case InteractionKind::hand:
      if (aq.director.life_ready) approach(school, layout, screen_to_tank(x, y, aspect, false));
      break;
    case InteractionKind::wave: scatter(school, layout, screen_to_tank(x, y, aspect, false), false); break;
    case InteractionKind::clap: case InteractionKind::knock: case InteractionKind::farewell:
      scatter(school, layout, screen_to_tank(x, y, aspect, false), true);
      break;
    case InteractionKind::left: swim_side(school, layout, -1); break;
    case InteractionKind::right: swim_side(school, layout, +1); break;
    case InteractionKind::push: swim_away(school, layout); break;
    case InteractionKind::motion: {
      const float px = std::clamp(x + 0.065f * vx, 0.0f, 1.0f);
      const float py = std::clamp(y + 0.065f * vy, 0.0f, 1.0f);
      follow(school, layout, screen_to_tank(px, py, aspect, true), aq.clock);
      break;
    }
    default: break;
  }
}

void approach_click_reef(Aquarium& aq, int x, int y, int width, int height) {
  if (!aq.director.life_ready || width <= 0 || height <= 0) return;
  respond_reef(aq, static_cast<int>(InteractionKind::hand), static_cast<float>(x) / width, static_cast<float>(y) / height,
               0.0f, 0.0f, static_cast<float>(width) / height);
}

}  // namespace tidemere
