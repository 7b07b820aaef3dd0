/*
 * Flattens the animals of the current scene into trace rows. trace_rows picks the school or the
 * habitat by the director's scene and stamps each row with the shared clock. Both kinds fill the
 * same columns, so a habitat animal puts its own quantities into the reef fish's fields.
 */
#include "life/trace_row.h"

#include "life/aquarium.h"
#include "life/habitat_placement.h"

namespace tidemere {

TraceRow fish_trace_row(const Fish& f, int index, int scene, double clock) {
  TraceRow row;
  row.seconds = clock;
  row.activity = activity_name(f.activity);
  row.x = f.x;
  row.y = f.y;
  row.z = f.z;
  row.yaw = f.yaw;
  row.pitch = f.pitch;
  row.bank = f.bank;
  row.speed = f.speed;
  row.drive = f.drive;
  row.turn = f.turn;
  row.fin_phase = f.fin_phase;
  row.breath_phase = f.breath_phase;
  const BodyBend bend = body_bend(f);
  row.midbody = bend.midbody;
  row.peduncle = bend.peduncle;
  row.tail = bend.tail;
  // Rows count scenes from 1, while the director counts from 0.
  row.scene = scene + 1;
  row.fish_id = index;
  row.mesh_kind = f.mesh_kind;
  return row;
}

namespace {

std::string_view habitat_activity(const HabitatAnimal& a, uint32_t kind) {
  // The flags below count only while the response timer runs. They are tested in order of
  // precedence, so an animal that is both away and following reports startle.
  if (!(a.response_timer > 0)) return "cruise";
  if (a.away) return "startle";
  if (a.follow) return kind == 1 ? "feeding" : "drift";
  if (a.directed) return "guided";
  if (a.gather) return "gathering";
  return "approach";
}

}  // namespace

// Drift goes into bank, sway into drive and the length of motion into speed; pitch, turn, the
// phases and the bend columns stay 0.
TraceRow habitat_trace_row(const HabitatLife& life, const HabitatAnimal& a, int index, double clock) {
  const uint32_t kind = model_info(life, a.model).kind;
  TraceRow row;
  row.seconds = clock;
  row.activity = habitat_activity(a, kind);
  row.x = a.position.x;
  row.y = a.position.y;
  row.z = a.position.z;
  row.yaw = a.heading;
  row.bank = a.drift;
  row.speed = length(a.motion);
  row.drive = a.sway;
  // Pack index 0 is scene 6, so adding 7 gives the same numbering from 1 as the fish rows.
  row.scene = life.pack.habitat_index + 7;
  row.fish_id = index;
  row.mesh_kind = static_cast<int>(kind);
  return row;
}

std::vector<TraceRow> trace_rows(const Aquarium& aq) {
  std::vector<TraceRow> rows;
  if (aq.director.scene < first_habitat_scene) {
    rows.reserve(aq.school.fish.size());
    for (size_t i = 0; i < aq.school.fish.size(); ++i) {
      rows.push_back(fish_trace_row(aq.school.fish[i], static_cast<int>(i), aq.director.scene, aq.clock));
    }
  } else {
    rows.reserve(aq.habitat.animals.size());
    for (size_t i = 0; i < aq.habitat.animals.size(); ++i) {
      rows.push_back(habitat_trace_row(aq.habitat, aq.habitat.animals[i], static_cast<int>(i), aq.clock));
    }
  }
  return rows;
}

}  // namespace tidemere
