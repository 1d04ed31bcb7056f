// Entry point of the citymissions program.
#include <iostream>
#include <string>
#include <vector>

#include "app/runner.h"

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
  if (!options->headless) {
    // No window front end yet: every run is headless.
    options->headless = true;
  }
  return cm::RunHeadless(*options, argc > 0 ? argv[0] : "citymissions");
}
