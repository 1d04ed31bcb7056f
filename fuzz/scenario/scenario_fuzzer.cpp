// Fuzzes scenario files: any text is a list of steps or one ScenarioError, never another failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const auto steps = cm::ParseScenario(text, "fuzz.jsonl");
    int lastLine = 0;
    for (const auto& step : steps) {
      // Steps keep file order, one line each.
      if (step.line <= lastLine) std::abort();
      lastLine = step.line;
      if (!step.data.is_object()) std::abort();
    }
  } catch (const cm::ScenarioError& e) {
    if (std::string(e.what()).find("fuzz.jsonl") == std::string::npos) std::abort();  // errors name the file
  }
  return 0;
}
