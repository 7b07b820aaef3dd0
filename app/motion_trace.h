// The motion trace of scripted runs: one CSV row per animal per presented
// frame, for checking the animation offline. Life fills the rows; this
// writes them.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "life/trace_row.h"

namespace tidemere {

inline constexpr std::string_view motion_trace_header =
    "seconds,activity,x,y,z,yaw,pitch,bank,speed,drive,turn,fin_phase,breath_phase,midbody,peduncle,tail,"
    "scene,fish_id,mesh_kind";

// The row's text with its line feed; reals as printf "%g" (6 significant digits).
std::string format_trace_row(const TraceRow& row);

// Appends this frame's rows: every animal of the current scene, in order.
void write_trace_rows(std::ostream& out, const Aquarium& aquarium);

}  // namespace tidemere
