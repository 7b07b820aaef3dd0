// One line of the motion trace as plain values, for reef fish and habitat
// animals alike; the shell's writer only formats them.
#pragma once

#include <string_view>
#include <vector>

#include "life/fish.h"
#include "life/habitat_life.h"

namespace tidemere {

struct Aquarium;

struct TraceRow {
  double seconds = 0;
  std::string_view activity;
  float x = 0, y = 0, z = 0;
  float yaw = 0, pitch = 0, bank = 0;
  float speed = 0, drive = 0, turn = 0;
  float fin_phase = 0, breath_phase = 0;
  float midbody = 0, peduncle = 0, tail = 0;
  int scene = 0;   // SceneIndex + 1
  int fish_id = 0; // index from 0
  int mesh_kind = 0;
};

TraceRow fish_trace_row(const Fish& fish, int index, int scene, double clock);
TraceRow habitat_trace_row(const HabitatLife& life, const HabitatAnimal& animal, int index, double clock);
// The rows of every animal of the current scene, in order.
std::vector<TraceRow> trace_rows(const Aquarium& aquarium);

}  // namespace tidemere
