// Scenario files: JSON Lines of timed steps that drive a headless run.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cm {

class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class StepKind { Click, Touch, Key, Call, Host, Expect, Quit, Move, Axis, Press };

struct ScenarioStep {
  double at = 0.0;  // real seconds since the start of the run
  int line = 0;
  StepKind kind = StepKind::Quit;
  nlohmann::json data;  // the whole line, checked for the members its kind needs
};

// Steps in file order, which is also the order of steps with the same time. Throws ScenarioError naming
// file and line.
std::vector<ScenarioStep> ParseScenario(const std::string& text, const std::string& fileName);
std::vector<ScenarioStep> LoadScenario(const std::string& path);

}  // namespace cm
