// Scenario parsing: every line is checked up front, so a typo fails before the run starts.
#include "app/scenario.h"

#include <re2/re2.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

#include "app/input_files.h"
#include "platform/core/calendar_clock.h"
#include "platform/scene/json_reader.h"

namespace cm {
namespace {

// Turns scenario text into a list of checked steps, one JSON object per line. LoadScenario reads
// the file and hands it to ParseScenario, which parses each non-blank line, looks its "do" up in
// the Kinds table, tests each member with Holds and then applies the rules between members in a
// switch on the step's kind. The first problem throws ScenarioError, so a caller gets the complete
// list or nothing. Patterns are compiled along the way and stored in their step, where TextMatches
// later uses them.
constexpr std::size_t maxScenarioBytes = 8u << 20;
// A step is a flat object with a few short lists; deeper is a mistake, not a step.
constexpr JsonLimits stepLimits{maxScenarioBytes, 32};
// The same bound as --seconds, so every step falls within a run of bounded length.
constexpr double maxStepSeconds = 1e6;
// Patterns match short labels; a longer one is a mistake, and the bound keeps compiling cheap.
constexpr std::size_t maxPatternBytes = 4096;

// What a member must hold. The runner reads each member as its type says without looking again, so
// this is the one place that stands between a scenario file and an exception in the middle of a run.
enum class Type { Text, Number, Seconds, Frames, Count, Bool, Argument, Point, Profile, HostCall, Date };

// The texts complete the sentence "<member> must be ...". The ranges in them are written out by
// hand, so they have to change together with the limits in Holds and maxStepSeconds.
const char* Describe(Type type) {
  switch (type) {
    case Type::Text:
      return "a text";
    case Type::Number:
      return "a number";
    case Type::Seconds:
      return "seconds from 0 to 1000000";
    case Type::Frames:
      return "a whole number from 1 to 2147483647";
    case Type::Count:
      return "a whole number from 0 to 2147483647";
    case Type::Bool:
      return "true or false";
    case Type::Argument:
      return "a number, text or bool";
    case Type::Point:
      return "[x, y, z]";
    case Type::Profile:
      return "an object";
    case Type::HostCall:
      return "[method, argument or null]";
    case Type::Date:
      return "a calendar day as \"YYYY-MM-DD\"";
  }
  return "";
}

// The runner hands numbers on as float and whole numbers as int.
bool IsFloat(const nlohmann::json& v) {
  // Whole numbers pass too, since they convert to double. The range test runs on the double,
  // before any narrowing: 1e39 is a finite double but lies above the largest float, about 3.4e38,
  // and is refused.
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  return std::isfinite(d) && std::abs(d) <= std::numeric_limits<float>::max();
}

// Tests the JSON number's stored type, so 5 passes as a whole number and 5.0 does not.
bool IsWhole(const nlohmann::json& v, std::int64_t least, std::int64_t most) {
  // Unsigned values are compared with `most` first, as unsigned; only then is the cast to a signed
  // type sure to keep the value. `most` must not be negative here, or its own cast would turn into
  // a huge limit.
  if (v.is_number_unsigned())
    return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(most) &&
           static_cast<std::int64_t>(v.get<std::uint64_t>()) >= least;
  if (!v.is_number_integer()) return false;
  const auto n = v.get<std::int64_t>();
  return n >= least && n <= most;
}

constexpr std::int64_t maxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t minInt = std::numeric_limits<std::int32_t>::min();

// The way a number is written decides its limits: 3000000000 is whole and fails the 32-bit range,
// while 3000000000.0 is a float and passes. A whole number never falls back to the float test.
bool IsIntOrFloat(const nlohmann::json& v) {
  return v.is_number_integer() ? IsWhole(v, minInt, maxInt) : IsFloat(v);
}

// Judges one value by itself; rules that involve other members, or a narrower range for one kind
// of step, belong to ParseScenario.
bool Holds(const nlohmann::json& v, Type type) {
  switch (type) {
    case Type::Text:
      return v.is_string();
    case Type::Number:
      return IsFloat(v);
    // Zero is accepted here because "at" and "after" use this type as well; a "timeout" is held
    // above 0 in ParseScenario.
    case Type::Seconds:
      return IsFloat(v) && v.get<double>() >= 0.0 && v.get<double>() <= maxStepSeconds;
    case Type::Frames:
      return IsWhole(v, 1, maxInt);
    case Type::Count:
      return IsWhole(v, 0, maxInt);
    case Type::Bool:
      return v.is_boolean();
    case Type::Argument:
      return v.is_boolean() || v.is_string() || IsIntOrFloat(v);
    // The size is tested before the elements, as indexing a const JSON array past its end is
    // undefined.
    case Type::Point:
      return v.is_array() && v.size() == 3 && IsFloat(v[0]) && IsFloat(v[1]) && IsFloat(v[2]);
    case Type::Profile:
      return v.is_object();
    case Type::HostCall:
      return v.is_array() && v.size() == 2 && v[0].is_string() && (v[1].is_string() || v[1].is_null());
    case Type::Date:
      return v.is_string() && ParseIsoDate(v.get<std::string>()).has_value();
  }
  return false;
}

// A rule that names only a type describes an optional member that may stand alone. With several
// names in goesWith, one of them being present is enough.
struct MemberRule {
  Type type;
  bool required = false;
  // Members of an expectation that only mean something beside one of these; empty: on their own.
  std::vector<const char*> goesWith = {};
};

// `members` lists what a step may hold besides "do", "at" and "after", which ParseScenario handles
// for every kind.
struct KindInfo {
  StepKind kind;
  std::map<std::string, MemberRule> members;
};

// The table is built on the first call and shared afterwards. A new member needs an entry here or
// ParseScenario rejects it as unknown. Rules can chain: in "expect", "within" goes with "near",
// which in turn goes with "object".
const std::map<std::string, KindInfo>& Kinds() {
  constexpr bool required = true;
  static const std::map<std::string, KindInfo> kinds{
      {"click", {StepKind::Click, {{"path", {Type::Text, required}}}}},
      {"touch",
       {StepKind::Touch,
        {{"x", {Type::Number}}, {"y", {Type::Number}}, {"path", {Type::Text}}, {"frames", {Type::Frames}}}}},
      {"key", {StepKind::Key, {{"key", {Type::Text, required}}}}},
      {"call",
       {StepKind::Call,
        {{"method", {Type::Text, required}},
         {"component", {Type::Text}},
         {"path", {Type::Text}},
         {"arg", {Type::Argument}}}}},
      {"host",
       {StepKind::Host,
        {{"method", {Type::Text, required}}, {"payload", {Type::Text}}, {"object", {Type::Text}}}}},
      {"expect",
       {StepKind::Expect,
        {{"scene", {Type::Text}},
         {"profile", {Type::Profile}},
         {"log", {Type::Text}},
         {"hostCall", {Type::HostCall}},
         {"count", {Type::Count, false, {"log", "hostCall"}}},
         {"object", {Type::Text}},
         {"active", {Type::Bool, false, {"object"}}},
         {"visible", {Type::Bool, false, {"object"}}},
         {"tag", {Type::Text, false, {"object"}}},
         {"near", {Type::Point, false, {"object"}}},
         {"within", {Type::Number, false, {"near"}}},
         {"text", {Type::Text}},
         {"matches", {Type::Text, false, {"text"}}},
         {"flag", {Type::Text}},
         {"is", {Type::Bool, false, {"flag"}}},
         {"timeScale", {Type::Number}}}}},
      {"quit", {StepKind::Quit, {}}},
      {"move",
       {StepKind::Move, {{"to", {Type::Point, required}}, {"path", {Type::Text}}, {"tag", {Type::Text}}}}},
      {"axis",
       {StepKind::Axis,
        {{"name", {Type::Text, required}},
         {"value", {Type::Number, required}},
         {"seconds", {Type::Seconds}}}}},
      {"press", {StepKind::Press, {{"name", {Type::Text, required}}}}},
      {"steer",
       {StepKind::Steer,
        {{"toward", {Type::Text}},
         {"to", {Type::Point}},
         {"within", {Type::Number, required}},
         {"timeout", {Type::Seconds, required}},
         {"run", {Type::Bool}},
         {"speed", {Type::Number}},
         {"stop", {Type::Bool}}}}},
      {"look",
       {StepKind::Look,
        {{"toward", {Type::Text, required}},
         {"within", {Type::Number, required}},
         {"timeout", {Type::Seconds, required}},
         {"height", {Type::Number}}}}},
      {"date", {StepKind::Date, {{"date", {Type::Date, required}}}}},
      {"capture", {StepKind::Capture, {{"path", {Type::Text, required}}}}},
  };
  return kinds;
}

// The message is built before the call, even when the check passes, so its expression must be
// valid in both cases. An iterator, for instance, has to be checked in an earlier call before a
// message may read through it.
void Check(bool ok, const std::string& where, const std::string& message) {
  if (!ok) throw ScenarioError(where + ": " + message);
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// RE2 compiles and matches in time linear in the pattern and the text, without recursion, so no
// pattern can exhaust the stack the way a backtracking engine's compiler can.
std::shared_ptr<const re2::RE2> CompilePattern(const std::string& pattern, const std::string& where) {
  // The length is tested before the pattern reaches RE2, so an overlong one is never compiled.
  Check(pattern.size() <= maxPatternBytes, where,
        "\"matches\" is longer than " + std::to_string(maxPatternBytes) + " bytes");
  RE2::Options options;
  // RE2 would otherwise log a bad pattern itself; the reason goes into the ScenarioError instead.
  options.set_log_errors(false);
  // RE2 objects can't be copied, so a shared pointer lets copies of a step use the same compiled
  // pattern.
  auto compiled = std::make_shared<const re2::RE2>(pattern, options);
  Check(compiled->ok(), where, "\"matches\" is not a valid regular expression: " + compiled->error());
  return compiled;
}

}  // namespace

// The whole text has to match, not a part of it: "Score" does not match "Score: 10", but "Score.*"
// does. A step without a pattern matches nothing.
bool TextMatches(const ScenarioStep& step, std::string_view text) {
  return step.pattern && RE2::FullMatch(text, *step.pattern);
}

// `fileName` is used only in error messages. Empty text gives an empty list.
std::vector<ScenarioStep> ParseScenario(const std::string& text, const std::string& fileName) {
  Check(text.size() <= maxScenarioBytes, fileName, "file too large");
  std::vector<ScenarioStep> steps;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines are counted before they are skipped, so the number in messages and in the step
    // is the line's place in the file.
    ++number;
    const std::string where = fileName + ":" + std::to_string(number);
    // The carriage return counts as blank because getline leaves it on lines that end in CR LF.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto parsed = ParseBounded(line, stepLimits);
    if (!parsed) throw ScenarioError(where + ": " + parsed.error);
    nlohmann::json step = std::move(*parsed.value);
    // This comes before any lookup by name, because operator[] with a key throws the JSON
    // library's own exception on a value such as an array.
    Check(step.is_object(), where, "a step must be a JSON object");
    Check(step.contains("do") && step["do"].is_string(), where, "a step needs \"do\"");
    const auto name = step["do"].get<std::string>();
    auto kind = Kinds().find(name);
    Check(kind != Kinds().end(), where, "unknown step \"" + name + "\"");
    const auto& members = kind->second.members;
    for (const auto& [key, value] : step.items()) {
      if (key == "do") continue;
      if (key == "at" || key == "after") {
        Check(Holds(value, Type::Seconds), where,
              Quoted(key) + " must be " + std::string(Describe(Type::Seconds)));
        continue;
      }
      const auto rule = members.find(key);
      Check(rule != members.end(), where, "unknown member " + Quoted(key) + " for " + Quoted(name));
      Check(Holds(value, rule->second.type), where,
            Quoted(key) + " must be " + std::string(Describe(rule->second.type)));
      // Example: an "expect" with "scene" and "count" stops here with "count" goes with "log" or
      // "hostCall", since neither of those is present.
      if (!rule->second.goesWith.empty()) {
        bool beside = false;
        std::string owners;
        for (const char* owner : rule->second.goesWith) {
          beside = beside || step.contains(owner);
          owners += (owners.empty() ? "" : " or ") + Quoted(owner);
        }
        Check(beside, where, Quoted(key) + " goes with " + owners);
      }
    }
    // The loop above sees only members that are present, so missing ones need this second pass.
    // The switch below relies on it when it reads "within" and "timeout" without asking whether
    // they exist.
    for (const auto& [member, rule] : members)
      if (rule.required) Check(step.contains(member), where, Quoted(name) + " needs " + Quoted(member));

    ScenarioStep s;
    s.line = number;
    s.kind = kind->second.kind;
    Check(!(step.contains("at") && step.contains("after")), where,
          "a step has \"at\" or \"after\", not both");
    if (step.contains("at")) s.at = step["at"].get<double>();
    if (step.contains("after")) s.after = step["after"].get<double>();
    switch (s.kind) {
      case StepKind::Call:
        Check(step.contains("component") || step.contains("path"), where,
              "\"call\" needs \"component\" or \"path\"");
        break;
      case StepKind::Expect: {
        int what = 0;
        std::string names;
        // The loop doesn't stop at the first hit: it has to count them all and collect the names
        // for the message. s.check holds the last hit, which is the only one once the count is
        // known to be 1.
        for (std::string_view k : expectationChecks) {
          if (step.contains(k)) {
            ++what;
            s.check = k;
          }
          names += (names.empty() ? "" : ", ") + std::string(k);
        }
        Check(what == 1, where, "\"expect\" needs exactly one of " + names);
        // The table makes "matches" depend on "text"; this adds the other direction, so the two
        // come together or not at all. "flag" and "is" are paired the same way below.
        if (step.contains("text")) {
          Check(step.contains("matches"), where, "\"text\" needs \"matches\": a regular expression");
          s.pattern = CompilePattern(step["matches"].get<std::string>(), where);
        }
        // Values that are neither number nor text fail when the check runs; a number must fit what the
        // profile stores, or it would be compared cut short.
        if (step.contains("profile"))
          for (const auto& [key, value] : step["profile"].items())
            Check(!value.is_number() || IsIntOrFloat(value), where,
                  "\"profile\" value " + Quoted(key) + " must be a 32-bit whole number or a float");
        if (step.contains("flag")) Check(step.contains("is"), where, "\"flag\" needs \"is\": bool");
        // One of the four is enough, and several may be combined in a single step.
        if (step.contains("object"))
          Check(step.contains("active") || step.contains("visible") || step.contains("tag") ||
                    step.contains("near"),
                where,
                "\"object\" needs \"active\" or \"visible\": bool, \"tag\": text or \"near\": [x, y, z]");
        if (step.contains("near"))
          Check(step.contains("within"), where, "\"near\" needs \"within\": a distance");
        break;
      }
      case StepKind::Move:
        // Comparing the two results with != demands exactly one: both present or both absent makes
        // them equal and fails.
        Check(step.contains("path") != step.contains("tag"), where,
              "\"move\" needs one of \"path\" or \"tag\"");
        break;
      case StepKind::Steer:
        Check(step.contains("toward") != step.contains("to"), where,
              "\"steer\" needs one of \"toward\": an object path or \"to\": [x, y, z]");
        Check(step["within"].get<double>() > 0.0, where, "\"within\" must be a distance above 0");
        Check(step["timeout"].get<double>() > 0.0, where, "\"timeout\" must be above 0 seconds");
        if (step.contains("speed"))
          Check(step["speed"].get<double>() > 0.0, where, "\"speed\" must be above 0");
        break;
      case StepKind::Look:
        Check(step["within"].get<double>() > 0.0, where, "\"within\" must be an angle above 0");
        Check(step["timeout"].get<double>() > 0.0, where, "\"timeout\" must be above 0 seconds");
        break;
      case StepKind::Touch:
        // Once this holds, "x" stands for the pair, so the next check needn't ask for "y". A
        // "path" may come alone or together with a point.
        Check(step.contains("x") == step.contains("y"), where,
              "\"touch\" needs both \"x\" and \"y\" or neither");
        Check(step.contains("x") || step.contains("path"), where,
              "\"touch\" needs \"path\": the object it lands on, or \"x\" and \"y\": a point of the world");
        break;
      // The member table says all there is to check for these kinds. They are listed instead of
      // using a default label so that compilers can warn when a new kind is not handled.
      case StepKind::Click:
      case StepKind::Key:
      case StepKind::Host:
      case StepKind::Axis:
      case StepKind::Press:
      case StepKind::Date:
      case StepKind::Quit:
      case StepKind::Capture:
        break;
    }
    // The move comes last because it empties `step`, which all the checks above read. The stored
    // object still has its "do", "at" and "after" members.
    s.data = std::move(step);
    steps.push_back(std::move(s));
  }
  return steps;
}

std::vector<ScenarioStep> LoadScenario(const std::string& path) {
  // Runs before the file is read, so an unsuitable path is reported with its own reason.
  if (auto problem = NotAnInputFile(path)) throw ScenarioError(path + ": " + *problem);
  auto text = ReadTextBounded(path, maxScenarioBytes);
  if (!text) throw ScenarioError(path + ": " + text.error);
  // The path doubles as the file name, so a bad step is reported as path:line.
  return ParseScenario(*text.value, path);
}

}  // namespace cm
