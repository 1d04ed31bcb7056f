// Scenario parsing: every line is checked up front, so a typo fails before the run starts.
#include "app/scenario.h"

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/scene/json_reader.h"

namespace cm {
namespace {

constexpr std::size_t maxScenarioBytes = 8u << 20;
// A step is a flat object with a few short lists; deeper is a mistake, not a step.
constexpr JsonLimits stepLimits{maxScenarioBytes, 32};

struct KindInfo {
  StepKind kind;
  std::set<std::string> required;
  std::set<std::string> optional;
};

const std::map<std::string, KindInfo>& Kinds() {
  static const std::map<std::string, KindInfo> kinds{
      {"click", {StepKind::Click, {"path"}, {}}},
      {"touch", {StepKind::Touch, {"x", "y"}, {"frames"}}},
      {"key", {StepKind::Key, {"key"}, {}}},
      {"call", {StepKind::Call, {"method"}, {"component", "path", "arg"}}},
      {"host", {StepKind::Host, {"method"}, {"payload", "object"}}},
      {"expect",
       {StepKind::Expect,
        {},
        {"scene", "profile", "log", "hostCall", "count", "object", "active", "visible", "tag", "near",
         "within", "text", "matches", "flag", "is", "timeScale"}}},
      {"quit", {StepKind::Quit, {}, {}}},
      {"move", {StepKind::Move, {"to"}, {"path", "tag"}}},
      {"axis", {StepKind::Axis, {"name", "value"}, {"seconds"}}},
      {"press", {StepKind::Press, {"name"}, {}}},
  };
  return kinds;
}

void Check(bool ok, const std::string& where, const std::string& message) {
  if (!ok) throw ScenarioError(where + ": " + message);
}

}  // namespace

std::vector<ScenarioStep> ParseScenario(const std::string& text, const std::string& fileName) {
  Check(text.size() <= maxScenarioBytes, fileName, "file too large");
  std::vector<ScenarioStep> steps;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = fileName + ":" + std::to_string(number);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto parsed = ParseBounded(line, stepLimits);
    if (!parsed) throw ScenarioError(where + ": " + parsed.error);
    nlohmann::json step = std::move(*parsed.value);
    Check(step.is_object(), where, "a step must be a JSON object");
    Check(step.contains("do") && step["do"].is_string(), where, "a step needs \"do\"");
    const auto name = step["do"].get<std::string>();
    auto kind = Kinds().find(name);
    Check(kind != Kinds().end(), where, "unknown step \"" + name + "\"");
    for (const auto& member : kind->second.required)
      Check(step.contains(member), where, "\"" + name + "\" needs \"" + member + "\"");
    for (const auto& [key, value] : step.items())
      Check(
          key == "do" || key == "at" || kind->second.required.count(key) || kind->second.optional.count(key),
          where, "unknown member \"" + key + "\" for \"" + name + "\"");
    ScenarioStep s;
    s.line = number;
    s.kind = kind->second.kind;
    if (step.contains("at")) {
      Check(step["at"].is_number() && step["at"].get<double>() >= 0.0, where, "\"at\" must be seconds >= 0");
      s.at = step["at"].get<double>();
    }
    switch (s.kind) {
      case StepKind::Click:
        Check(step["path"].is_string(), where, "\"path\" must be a text");
        break;
      case StepKind::Touch:
        Check(step["x"].is_number() && step["y"].is_number(), where, "\"x\" and \"y\" must be numbers");
        if (step.contains("frames"))
          Check(step["frames"].is_number_integer() && step["frames"].get<int>() >= 1, where,
                "\"frames\" must be a whole number >= 1");
        break;
      case StepKind::Key:
        Check(step["key"].is_string(), where, "\"key\" must be a text");
        break;
      case StepKind::Call:
        Check(step["method"].is_string(), where, "\"method\" must be a text");
        Check(step.contains("component") || step.contains("path"), where,
              "\"call\" needs \"component\" or \"path\"");
        if (step.contains("arg"))
          Check(step["arg"].is_primitive() && !step["arg"].is_null(), where,
                "\"arg\" must be a number, text or bool");
        break;
      case StepKind::Host:
        Check(step["method"].is_string(), where, "\"method\" must be a text");
        if (step.contains("payload")) Check(step["payload"].is_string(), where, "\"payload\" must be a text");
        break;
      case StepKind::Expect: {
        int what = 0;
        for (const char* k : {"scene", "profile", "log", "hostCall", "object", "text", "flag", "timeScale"})
          what += step.contains(k) ? 1 : 0;
        Check(what == 1, where,
              "\"expect\" needs exactly one of scene, profile, log, hostCall, object, text, flag, timeScale");
        if (step.contains("timeScale"))
          Check(step["timeScale"].is_number(), where, "\"timeScale\" must be a number");
        if (step.contains("text")) {
          Check(step["text"].is_string(), where, "\"text\" must be the path of a text label");
          Check(step.contains("matches") && step["matches"].is_string(), where,
                "\"text\" needs \"matches\": a regular expression");
          try {
            std::regex check(step["matches"].get<std::string>());
          } catch (const std::regex_error&) {
            throw ScenarioError(where + ": \"matches\" is not a valid regular expression");
          }
        }
        if (step.contains("scene")) Check(step["scene"].is_string(), where, "\"scene\" must be a text");
        if (step.contains("log")) Check(step["log"].is_string(), where, "\"log\" must be a text");
        if (step.contains("profile"))
          Check(step["profile"].is_object(), where, "\"profile\" must be an object");
        if (step.contains("hostCall"))
          Check(step["hostCall"].is_array() && step["hostCall"].size() == 2 &&
                    step["hostCall"][0].is_string() &&
                    (step["hostCall"][1].is_string() || step["hostCall"][1].is_null()),
                where, "\"hostCall\" must be [method, argument or null]");
        if (step.contains("count"))
          Check(step["count"].is_number_integer() && (step.contains("log") || step.contains("hostCall")),
                where, "\"count\" is a whole number for \"log\" or \"hostCall\"");
        if (step.contains("flag")) {
          Check(step["flag"].is_string(), where, "\"flag\" must be the name of a process-wide flag");
          Check(step.contains("is") && step["is"].is_boolean(), where, "\"flag\" needs \"is\": bool");
        }
        if (step.contains("object")) {
          Check(step["object"].is_string(), where, "\"object\" must be a path");
          Check(step.contains("active") || step.contains("visible") || step.contains("tag") ||
                    step.contains("near"),
                where,
                "\"object\" needs \"active\" or \"visible\": bool, \"tag\": text or \"near\": [x, y, z]");
          if (step.contains("active")) Check(step["active"].is_boolean(), where, "\"active\" must be a bool");
          if (step.contains("visible"))
            Check(step["visible"].is_boolean(), where, "\"visible\" must be a bool");
          if (step.contains("tag")) Check(step["tag"].is_string(), where, "\"tag\" must be a text");
          if (step.contains("near")) {
            Check(step["near"].is_array() && step["near"].size() == 3, where, "\"near\" must be [x, y, z]");
            for (const auto& v : step["near"]) Check(v.is_number(), where, "\"near\" must be [x, y, z]");
            Check(step.contains("within") && step["within"].is_number(), where,
                  "\"near\" needs \"within\": a distance");
          }
        }
        break;
      }
      case StepKind::Move:
        Check(step.contains("path") != step.contains("tag"), where,
              "\"move\" needs one of \"path\" or \"tag\"");
        Check(step["to"].is_array() && step["to"].size() == 3, where, "\"to\" must be [x, y, z]");
        for (const auto& v : step["to"]) Check(v.is_number(), where, "\"to\" must be [x, y, z]");
        break;
      case StepKind::Axis:
        Check(step["name"].is_string() && step["value"].is_number(), where,
              "\"axis\" needs a name and a value");
        break;
      case StepKind::Press:
        Check(step["name"].is_string(), where, "\"name\" must be a text");
        break;
      case StepKind::Quit:
        break;
    }
    s.data = std::move(step);
    steps.push_back(std::move(s));
  }
  return steps;
}

std::vector<ScenarioStep> LoadScenario(const std::string& path) {
  auto text = ReadTextBounded(path, maxScenarioBytes);
  if (!text) throw ScenarioError(path + ": " + text.error);
  return ParseScenario(*text.value, path);
}

}  // namespace cm
