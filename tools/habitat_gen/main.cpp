// tidemere_habitat_gen <habitat folder>: writes the six habitat packs and the
// panoramic bank atlas, then reads them back through the program's readers.
#include <cstdio>
#include <exception>

#include "tools/habitat_gen/habitat_output.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tidemere_habitat_gen <habitat folder>\n");
    return 2;
  }
  try {
    tidemere::habitat_gen::write_habitat_files(argv[1]);
    const std::string problem = tidemere::habitat_gen::check_habitat_files(argv[1]);
    if (!problem.empty()) {
      std::fprintf(stderr, "tidemere_habitat_gen: written files do not load: %s\n", problem.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tidemere_habitat_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
