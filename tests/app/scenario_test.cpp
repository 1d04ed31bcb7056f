// Scenario files: every line read through the bounded JSON reader, refused naming file and line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/scenario.h"

namespace cm {
namespace {

// A valid expect step whose profile value nests `levels` objects in all, the step itself included.
std::string StepNested(int levels) {
  std::string open, close;
  for (int i = 2; i < levels; ++i) open += "{\"k\":", close += "}";
  return R"({"do":"expect","profile":)" + open + "{}" + close + "}";
}

TEST(ScenarioReader, LinesAreBoundedByTheSharedReader) {
  EXPECT_EQ(ParseScenario(StepNested(32) + "\n", "s.jsonl").size(), 1u);
  const std::pair<std::string, std::string> cases[] = {
      {StepNested(33), "s.jsonl:2: JSON nests deeper than 32 levels"},
      {std::string(100000, '['), "s.jsonl:2: JSON nests deeper than 32 levels"},
      {R"({"do":"quit")", "s.jsonl:2: not valid JSON"},
  };
  for (const auto& [line, says] : cases) {
    try {
      (void)ParseScenario("{\"do\":\"quit\"}\n" + line + "\n", "s.jsonl");
      ADD_FAILURE() << "accepted: " << line.substr(0, 80);
    } catch (const ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
    }
  }
}

TEST(ScenarioReader, OversizedFileIsRefusedUnread) {
  namespace fs = std::filesystem;
  const auto path = fs::temp_directory_path() / ("cm_scenario_" + std::to_string(::getpid()) + ".jsonl");
  std::ofstream(path) << "{\"do\":\"quit\"}\n";
  fs::resize_file(path, std::uintmax_t{64} << 20);  // sparse
  try {
    (void)LoadScenario(path.string());
    ADD_FAILURE() << "oversized scenario accepted";
  } catch (const ScenarioError& e) {
    EXPECT_NE(std::string(e.what()).find(path.string() + ": larger than the bound of"), std::string::npos)
        << e.what();
  }
  fs::remove(path);
}

}  // namespace
}  // namespace cm
