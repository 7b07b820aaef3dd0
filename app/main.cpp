// The program's entry: the arguments after the program name go to the one
// application object, which lives for the whole process.
#include <random>
#include <string>
#include <vector>

#include "app/tank_app.h"
#include "platform/close_signals.h"
#ifdef _WIN32
#include "platform/windows/command_line.h"
#endif

namespace {

tidemere::TankApp& application() {
  static tidemere::TankApp app = [] {
    tidemere::TankApp made;
    // The scene director's one random source is seeded once, unpredictably.
    made.aquarium = tidemere::make_aquarium(std::random_device{}());
    return made;
  }();
  return app;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything starts a thread, so every thread inherits the blocked
  // signals and only the watcher receives them.
  tidemere::route_close_signals();
#ifdef _WIN32
  // Paths keep every letter: the wide command line, not the code-page argv.
  (void)argc;
  (void)argv;
  const std::vector<std::string> args = tidemere::utf8_arguments();
#else
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
  return tidemere::run_tank_app(application(), args);
}
