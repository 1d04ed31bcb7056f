// The game from an empty profile, the missions won one after another with Next, played twice: one seed,
// one outcome.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/sanitized.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

// Level3 .. Level15 won; Next from the last of them opens the weapon store.
constexpr int missionsWon = 13;
constexpr const char* sceneAfterwards = "WeaponStore";

class ChainedMissionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cm_chained_missions_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  struct Run {
    int status = -1;
    std::string output;
    std::string state;
    std::string scene;
  };

  // Each run gets a profile of its own that does not exist yet: the game starts from nothing.
  Run play(const std::string& name) const {
    const fs::path run = dir_ / name;
    fs::create_directories(run);
    const auto scenario = (fs::path(CM_SOURCE_DIR) / "scenarios/playthrough/whole_game_won.jsonl").string();
    const std::string command = std::string(CM_CITYMISSIONS_EXE) + " --headless --quiet --seed 3" +
                                " --date 2026-12-24 --profile " + (run / "profile.db").string() +
                                " --scenario " + scenario + " --state-out " + (run / "state.json").string() +
                                " --dump-scene " + (run / "scene.json").string() + " > " +
                                (run / "out.txt").string() + " 2>&1";
    const int raw = std::system(command.c_str());
    Run result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.output = slurp(run / "out.txt");
    result.state = slurp(run / "state.json");
    result.scene = slurp(run / "scene.json");
    return result;
  }

  fs::path dir_;
};

TEST_F(ChainedMissionsTest, MissionsAreWonInOrderWithNextAndTwoRunsWithOneSeedAgreeByteForByte) {
  // Seconds in the normal build, minutes under the sanitizers, where the missions' own playthroughs
  // cover the same steps one by one.
  if (sanitized) GTEST_SKIP() << "the chained missions take too long under the sanitizers";
  const Run first = play("first");
  ASSERT_EQ(first.status, 0) << first.output;
  const Run second = play("second");
  ASSERT_EQ(second.status, 0) << second.output;

  const auto state = nlohmann::json::parse(first.state);
  EXPECT_EQ(state["scene"], sceneAfterwards);
  EXPECT_EQ(state["profile"]["LevelsCleared"], missionsWon);
  ASSERT_FALSE(first.scene.empty());

  // Compared whole, not field by field: anything the run left behind differently shows up here.
  EXPECT_TRUE(first.state == second.state) << "the two runs' states differ";
  EXPECT_TRUE(first.scene == second.scene) << "the two runs' scene dumps differ";
}

}  // namespace
}  // namespace cm
