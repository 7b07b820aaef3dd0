// A host for the aquarium in tests: the sample reef layouts, made-up habitat
// packs with the roster lengths real packs have, a fixed clock rectangle and a
// settable local hour.
#pragma once

#include <memory>
#include <vector>

#include "life/aquarium.h"
#include "tests/life/test_layouts.h"

namespace tidemere::testing {

// Animal kinds of the made-up packs, one list per habitat (roster order).
inline const std::vector<std::vector<uint32_t>>& sample_roster_kinds() {
  static const std::vector<std::vector<uint32_t>> kinds{
      {1, 8, 13, 5}, {1, 5, 9, 14}, {1, 15, 5, 6, 16}, {1, 7, 19, 13}, {1, 8, 11, 14, 18, 17}, {9, 15, 8, 19}};
  return kinds;
}

inline HabitatRoster sample_roster(int index) {
  HabitatRoster r;
  r.habitat_index = index;
  if (index < 0) return r;
  r.version2 = true;
  r.models.push_back({0, 700, 394});  // a scenery backdrop first
  for (uint32_t kind : sample_roster_kinds()[index]) {
    r.roster.push_back(r.models.size());
    r.models.push_back({kind, 100.0f + 10.0f * kind, 50.0f + 3.0f * kind});
  }
  r.models.push_back({12, 700, 100});
  return r;
}

struct TestHost {
  std::vector<ReefLayout> layouts = sample_layouts();
  int hour = 12;
  std::vector<int> loads;  // habitat indices asked for, in order
  ClockRect rect{0.72f, 0.8f, 0.15f, 0.12f};

  void attach(Aquarium& aq) {
    aq.host.layouts = layouts;
    aq.host.load_habitat = [this](int index) {
      loads.push_back(index);
      return sample_roster(index);
    };
    aq.host.clock_rect = [this](int, float) { return rect; };
    aq.host.local_hour = [this] { return hour; };
  }
};

}  // namespace tidemere::testing
