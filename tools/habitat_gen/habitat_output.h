// Writing the six habitat packs and the bank atlas into the habitat folder,
// and reading every written file back through the program's own readers.
#pragma once

#include <filesystem>
#include <string>

namespace tidemere::habitat_gen {

// Writes G.tdb .. L.tdb and banks.tdw into folder (created if needed).
// Throws tidemere::Error when a file cannot be written.
void write_habitat_files(const std::filesystem::path& folder);

// Reads every file back with the program's readers; the first problem is
// returned as its message, an empty string when all files load.
std::string check_habitat_files(const std::filesystem::path& folder);

}  // namespace tidemere::habitat_gen
