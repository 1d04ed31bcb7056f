// Scenario files: every line read through the bounded JSON reader, refused naming file and line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/scenario.h"

namespace cm {
namespace {

// A valid expect step whose profile value nests `levels` objects in all, the step itself included.
std::string StepNested(int levels) {
  // Both strings grow together, so the braces stay balanced whatever the depth.
  std::string open, close;
  // Counting starts at 2 because the step object and the innermost "{}" are already two levels.
  // With levels = 4 the loop runs twice and gives {"do":"expect","profile":{"k":{"k":{}}}}, four
  // objects deep. Below 2 the result still has two levels.
  for (int i = 2; i < levels; ++i) open += "{\"k\":", close += "}";
  return R"({"do":"expect","profile":)" + open + "{}" + close + "}";
}

// Checks the depth limit on both sides, 32 accepted and 33 refused, and that a refusal carries the
// file name and line number.
TEST(ScenarioReader, LinesAreBoundedByTheSharedReader) {
  EXPECT_EQ(ParseScenario(StepNested(32) + "\n", "s.jsonl").size(), 1u);
  // The run of 100000 brackets is never closed, so it is bad syntax as well as too deep. Expecting
  // the depth message means the limit has to stop the reader before it reaches the end of the
  // line. The last case lacks only its closing brace.
  const std::pair<std::string, std::string> cases[] = {
      {StepNested(33), "s.jsonl:2: JSON nests deeper than 32 levels"},
      {std::string(100000, '['), "s.jsonl:2: JSON nests deeper than 32 levels"},
      {R"({"do":"quit")", "s.jsonl:2: not valid JSON"},
  };
  // A valid quit step goes first, so the bad line is the second one and the "2" in the message
  // shows that lines are really counted.
  for (const auto& [line, says] : cases) {
    try {
      (void)ParseScenario("{\"do\":\"quit\"}\n" + line + "\n", "s.jsonl");
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining cases
      // still run, and the cut to 80 characters keeps the 100000-byte case out of the log.
      ADD_FAILURE() << "accepted: " << line.substr(0, 80);
    } catch (const ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
    }
  }
}

// The runner reads members with the types checked here, so a member of another type must never get past
// loading: it would stop the run in the middle with an exception instead of naming the line.
TEST(ScenarioReader, EveryMemberOfTheWrongTypeIsRefusedNamingLineAndMember) {
  // Besides plain type errors, the table holds values of the right JSON type that are out of
  // range: 4294967296 is 2^32, one more than 32 unsigned bits can hold, 1e300 is a finite double
  // far above the largest float, and month 13 does not exist. A null "path" counts as present with
  // the wrong type, not as absent. The "touch" rows also cover members that are missing or come
  // without their partner, such as "x" without "y".
  const std::pair<std::string, std::string> cases[] = {
      {R"({"do":"axis","name":"Horizontal","value":1,"seconds":"2"})", R"("seconds" must be)"},
      {R"({"do":"axis","name":"Horizontal","value":"1"})", R"("value" must be)"},
      {R"({"do":"axis","name":3,"value":1})", R"("name" must be)"},
      {R"({"do":"axis","name":"Horizontal","value":1e300})", R"("value" must be)"},
      {R"({"do":"move","path":5,"to":[0,0,0]})", R"("path" must be)"},
      {R"({"do":"move","tag":5,"to":[0,0,0]})", R"("tag" must be)"},
      {R"({"do":"move","tag":"Player","to":[0,"0",0]})", R"("to" must be)"},
      {R"({"do":"call","component":5,"method":"Go"})", R"("component" must be)"},
      {R"({"do":"call","path":5,"method":"Go"})", R"("path" must be)"},
      {R"({"do":"call","component":"Menu","method":"Go","arg":[1]})", R"("arg" must be)"},
      {R"({"do":"call","component":"Menu","method":"Go","arg":4294967296})", R"("arg" must be)"},
      {R"({"do":"host","method":"Go","object":5})", R"("object" must be)"},
      {R"({"do":"host","method":"Go","payload":{}})", R"("payload" must be)"},
      {R"({"do":"touch","x":1,"y":2,"frames":"3"})", R"("frames" must be)"},
      {R"({"do":"touch","x":1,"y":2,"frames":0})", R"("frames" must be)"},
      {R"({"do":"touch","x":1,"y":2,"frames":4294967296})", R"("frames" must be)"},
      {R"({"do":"touch","path":5})", R"("path" must be)"},
      {R"({"do":"touch","frames":3})", R"("touch" needs "path")"},
      {R"({"do":"touch","path":"A","x":1})", R"("touch" needs both "x" and "y")"},
      {R"({"do":"click","path":null})", R"("path" must be)"},
      {R"({"do":"key","key":true})", R"("key" must be)"},
      {R"({"do":"press","name":1})", R"("name" must be)"},
      {R"({"do":"date","date":"2027-13-01"})", R"("date" must be)"},
      {R"({"do":"date","date":20270101})", R"("date" must be)"},
      {R"({"do":"capture","path":7})", R"("path" must be)"},
      {R"({"do":"expect","log":"x","count":"2"})", R"("count" must be)"},
      {R"({"do":"expect","log":"x","count":4294967296})", R"("count" must be)"},
      {R"({"do":"expect","object":"A","active":1})", R"("active" must be)"},
      {R"({"do":"expect","object":"A","near":[0,0,0],"within":"1"})", R"("within" must be)"},
      {R"({"do":"expect","profile":{"Cash":4294967296}})", R"("profile" value "Cash" must be)"},
      {R"({"do":"expect","timeScale":"1"})", R"("timeScale" must be)"},
      {R"({"at":"1","do":"quit"})", R"("at" must be)"},
      {R"({"at":1e300,"do":"quit"})", R"("at" must be)"},
      // A member that belongs to another check is a mistake, not something to ignore.
      {R"({"do":"expect","scene":"Menu","is":true})", R"("is" goes with)"},
      {R"({"do":"expect","scene":"Menu","within":1})", R"("within" goes with)"},
  };
  for (const auto& [line, says] : cases) {
    try {
      (void)ParseScenario("{\"do\":\"quit\"}\n" + line + "\n", "s.jsonl");
      ADD_FAILURE() << "accepted: " << line;
    } catch (const ScenarioError& e) {
      // The location and the complaint are searched as one string, so the member's message must
      // follow the line number directly. Text after it is free to change.
      EXPECT_NE(std::string(e.what()).find("s.jsonl:2: " + says), std::string::npos) << e.what();
    }
  }
}

// A steer or look runs for many frames with what it read at the start; what it cannot carry out must fail the
// load, not the route halfway.
TEST(ScenarioReader, SteerAndRelativeTimesAreCheckedBeforeTheRun) {
  // Two valid steps first, one timed with "at" and aimed with "toward", the other timed with
  // "after" and aimed with "to", so the refusals below cannot pass merely because steer is always
  // refused.
  const auto steps =
      ParseScenario(R"({"at":2,"do":"steer","toward":"Car","within":3,"timeout":60,"run":true})"
                    "\n"
                    R"({"after":1.5,"do":"steer","to":[1,0,2],"within":0.5,"timeout":9,"speed":8})"
                    "\n",
                    "s.jsonl");
  // Fatal on purpose, since the lines below index both steps.
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].kind, StepKind::Steer);
  // A step timed with "at" leaves "after" empty rather than zero, which is how the two kinds of
  // timing are told apart.
  EXPECT_FALSE(steps[0].after.has_value());
  // Must stop the test when empty, because the next line dereferences the optional.
  ASSERT_TRUE(steps[1].after.has_value());
  EXPECT_DOUBLE_EQ(*steps[1].after, 1.5);
  // Steer takes exactly one target: the first row gives none, the second gives both, and the two
  // get the same message. "within" is a distance for steer but an angle for look, so the wording
  // differs. Zero is refused for "within" and "timeout" alike, and look treats "to" as an unknown
  // member.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"do":"steer","within":3,"timeout":60})", R"("steer" needs one of "toward")"},
      {R"({"do":"steer","toward":"A","to":[0,0,0],"within":3,"timeout":60})", R"("steer" needs one of)"},
      {R"({"do":"steer","toward":"A","timeout":60})", R"("steer" needs "within")"},
      {R"({"do":"steer","toward":"A","within":3})", R"("steer" needs "timeout")"},
      {R"({"do":"steer","toward":"A","within":0,"timeout":60})", R"("within" must be a distance above 0)"},
      {R"({"do":"steer","toward":"A","within":1,"timeout":0})", R"("timeout" must be above 0)"},
      {R"({"do":"steer","toward":"A","within":1,"timeout":5,"speed":-2})", R"("speed" must be above 0)"},
      {R"({"do":"steer","toward":"A","within":1,"timeout":5,"run":1})", R"("run" must be)"},
      {R"({"do":"steer","toward":"A","within":1,"timeout":5,"tag":"Player"})", R"(unknown member "tag")"},
      {R"({"do":"steer","toward":"A","within":1,"timeout":5,"stop":"no"})", R"("stop" must be)"},
      {R"({"do":"look","within":1,"timeout":5})", R"("look" needs "toward")"},
      {R"({"do":"look","toward":"A","within":0,"timeout":5})", R"("within" must be an angle above 0)"},
      {R"({"do":"look","toward":"A","within":1,"timeout":0})", R"("timeout" must be above 0)"},
      {R"({"do":"look","to":[0,0,0],"toward":"A","within":1,"timeout":5})", R"(unknown member "to")"},
      {R"({"at":1,"after":2,"do":"quit"})", R"(a step has "at" or "after", not both)"},
      {R"({"after":-1,"do":"quit"})", R"("after" must be)"},
  };
  for (const auto& [line, says] : cases) {
    try {
      (void)ParseScenario("{\"do\":\"quit\"}\n" + line + "\n", "s.jsonl");
      ADD_FAILURE() << "accepted: " << line;
    } catch (const ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find("s.jsonl:2: " + says), std::string::npos) << e.what();
    }
  }
}

TEST(ScenarioReader, PatternsAreBoundedAndCompiledWithoutRecursion) {
  // The pattern is 2 * depth + 1 bytes long: depth 2000 gives 4001 and stays under the 4096-byte
  // bound, while depth 20000 gives 40001 and is refused for its length.
  const auto nested = [](int depth) { return std::string(depth, '(') + "a" + std::string(depth, ')'); };
  struct Case {
    std::string pattern;
    const char* says;  // null: accepted
  };
  // The bound is inclusive, 4096 bytes pass and 4097 do not. Length alone is not enough: the last
  // pattern has only 23 bytes but its repeats multiply to 1000 * 1000 * 1000 copies of "a", so
  // compiling it has to fail as well.
  const std::vector<Case> cases{
      {"[1-8][0-9]%", nullptr},
      {std::string(4096, 'a'), nullptr},
      {nested(200), nullptr},
      {nested(20000), "\"matches\" is longer than 4096 bytes"},
      {std::string(100000, 'a'), "\"matches\" is longer than 4096 bytes"},
      {std::string(4097, 'a'), "\"matches\" is longer than 4096 bytes"},
      {nested(2000), nullptr},
      // Look-ahead needs a backtracking engine; such a pattern is refused rather than misread.
      {"(?=a)a", "\"matches\" is not a valid regular expression"},
      {"(a", "\"matches\" is not a valid regular expression"},
      {"((a{1000}){1000}){1000}", "\"matches\" is not a valid regular expression"},
  };
  for (const auto& c : cases) {
    // Building the line with the JSON library escapes the pattern as needed, so the table can hold
    // it exactly as the regular expression reads.
    const std::string line =
        nlohmann::json{{"do", "expect"}, {"text", "Hud/Label"}, {"matches", c.pattern}}.dump();
    try {
      const auto steps = ParseScenario(line + "\n", "s.jsonl");
      EXPECT_FALSE(c.says) << "accepted: " << c.pattern.substr(0, 40);
    } catch (const ScenarioError& e) {
      // Has to be fatal: for a pattern that should be accepted, says is null, and the next
      // statement would build a string from it.
      ASSERT_TRUE(c.says) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::string("s.jsonl:1: ") + c.says), std::string::npos)
          << e.what();
    }
  }
}

// The scenarios written so far expect the pattern to cover the whole label.
TEST(ScenarioReader, PatternsMatchTheWholeLabel) {
  struct Case {
    const char* pattern;
    const char* label;
    bool holds;
  };
  // Several labels contain a match without being one: "10" contains "0" and "1500" starts with
  // "150", so a plain search would wrongly accept them. The whole label must also fit when the
  // pattern has alternatives. An empty label is an ordinary value that ".*" matches and "N" does
  // not.
  const Case cases[] = {
      {"[1-8][0-9]%", "42%", true},
      {"[1-8][0-9]%", "42%!", false},
      {"[1-8][0-9]%", "x42%", false},
      {"0", "0", true},
      {"0", "10", false},
      {"[4-9][0-9]|1[0-9][0-9]", "150", true},
      {"[4-9][0-9]|1[0-9][0-9]", "45", true},
      {"[4-9][0-9]|1[0-9][0-9]", "1500", false},
      {"N", "", false},
      {".*", "", true},
  };
  for (const auto& c : cases) {
    const std::string line = nlohmann::json{{"do", "expect"}, {"text", "L"}, {"matches", c.pattern}}.dump();
    // No try block here: these patterns are all valid, so an exception should fail the test.
    const auto steps = ParseScenario(line + "\n", "s.jsonl");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(TextMatches(steps[0], c.label), c.holds) << c.pattern << " on \"" << c.label << "\"";
  }
}

TEST(ScenarioReader, OversizedFileIsRefusedUnread) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time from sharing a file.
  const auto path = fs::temp_directory_path() / ("cm_scenario_" + std::to_string(::getpid()) + ".jsonl");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is resized.
  std::ofstream(path) << "{\"do\":\"quit\"}\n";
  // Grows the file to 67108864 bytes, the added part reading as zeros. The cast makes the shift
  // happen in the width resize_file takes.
  fs::resize_file(path, std::uintmax_t{64} << 20);  // sparse
  try {
    (void)LoadScenario(path.string());
    ADD_FAILURE() << "oversized scenario accepted";
  } catch (const ScenarioError& e) {
    // The path is followed directly by the size complaint, with no line number, because the
    // refusal concerns the file as a whole.
    EXPECT_NE(std::string(e.what()).find(path.string() + ": larger than the bound of"), std::string::npos)
        << e.what();
  }
  // The checks above are not fatal, so the file is removed whether or not they held.
  fs::remove(path);
}

}  // namespace
}  // namespace cm
