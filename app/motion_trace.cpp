/*
 * Formats rows for the motion trace: the writer asks for the aquarium's current rows and streams
 * the text of each one, keeping no state between calls.
 */
#include "app/motion_trace.h"

#include <cstdio>

#include "life/aquarium.h"

namespace tidemere {
namespace {

void append_real(std::string& out, double value) {
  // With six significant digits the longest text is like -1.23457e-308 plus its comma, 14
  // characters, so the buffer never cuts a value.
  char text[32];
  std::snprintf(text, sizeof text, "%g,", value);
  out += text;
}

}  // namespace

std::string format_trace_row(const TraceRow& row) {
  std::string out;
  append_real(out, row.seconds);
  out += row.activity;
  out += ',';
  for (const float value : {row.x, row.y, row.z, row.yaw, row.pitch, row.bank, row.speed, row.drive, row.turn,
                            row.fin_phase, row.breath_phase, row.midbody, row.peduncle, row.tail}) {
    append_real(out, value);
  }
  out += std::to_string(row.scene) + ',' + std::to_string(row.fish_id) + ',' + std::to_string(row.mesh_kind) + '\n';
  return out;
}

void write_trace_rows(std::ostream& out, const Aquarium& aquarium) {
  for (const TraceRow& row : trace_rows(aquarium)) out << format_trace_row(row);
}

}  // namespace tidemere
