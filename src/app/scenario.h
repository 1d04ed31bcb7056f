// Scenario files: JSON Lines of timed steps that drive a headless run.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace re2 {
class RE2;
}

namespace cm {

class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class StepKind {
  Click,
  Touch,
  Key,
  Call,
  Host,
  Expect,
  Quit,
  Move,
  Axis,
  Press,
  Steer,
  Look,
  Date,
  Capture
};

struct ScenarioStep {
  double at = 0.0;  // real seconds since the start of the run
  // Instead of "at": seconds after the step before it ran, or, for a steer, arrived. Lets a script go on
  // from the moment a route ends, which no fixed time can know.
  std::optional<double> after;
  int line = 0;
  StepKind kind = StepKind::Quit;
  nlohmann::json data;                      // the whole line, every member checked for its type
  std::shared_ptr<const re2::RE2> pattern;  // a text expectation's "matches", compiled
  std::string check;  // an expectation's kind: the one member of expectationChecks it has
};

// The kinds of "expect" step; a step names exactly one of them as a member.
inline constexpr std::array<std::string_view, 8> expectationChecks = {
    "scene", "profile", "log", "hostCall", "object", "text", "flag", "timeScale"};

// Whether a text expectation's pattern matches the whole of `text`.
bool TextMatches(const ScenarioStep& step, std::string_view text);

// Steps in file order, which is also the order of steps with the same time. A steer or look holds back the
// steps after it until it arrives; those already due then run at once, in order. Throws ScenarioError naming
// file and line.
std::vector<ScenarioStep> ParseScenario(const std::string& text, const std::string& fileName);
std::vector<ScenarioStep> LoadScenario(const std::string& path);

}  // namespace cm
