// Recognised interactions scripted in a text file, for reproducible captures
// and recordings: one event per line, "time kind x y" followed by the motion
// velocity or an optional confidence.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "sensing/interaction_event.h"

namespace tidemere {

// Parses a whole replay text; throws Error with the message of the first
// fault found. An empty script is a fault.
std::vector<InteractionEvent> parse_replay(std::string_view text);

// Reads and parses a replay file.
std::vector<InteractionEvent> load_replay(const std::filesystem::path& path);

}  // namespace tidemere
