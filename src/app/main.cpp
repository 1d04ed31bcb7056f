// Entry point of the citymissions program.
#include <iostream>
#include <string>
#include <vector>

#include "app/print_scene.h"
#include "app/runner.h"
#include "window/window_front_end.h"

// Parses the arguments, then hands the options to one of three modes whose result becomes the exit
// status. Help is answered first and scene printing second, so --print-scene takes effect with or
// without --headless.
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  auto options = cm::ParseArguments(arguments, error);
  if (!options) {
    std::cerr << error << "\n" << cm::Usage();
    return cm::ExitBadInput;
  }
  if (options->help) {
    std::cout << cm::Help();
    return cm::ExitOk;
  }
  const std::string program = argc > 0 ? argv[0] : "citymissions";
  if (!options->printScene.empty()) return cm::PrintScene(*options, program);
  return options->headless ? cm::RunHeadless(*options, program) : cm::RunWindow(*options, program);
}
