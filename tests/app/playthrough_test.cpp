// Each mission played from the menu with real input, won and lost, from a profile that has just unlocked it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/profile/profile_database.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

// Runs the game executable once per row, headless, on that row's scenario file and passes when it
// exits with 0. The fixture gives each row its own directory and prepares a profile there before
// the game starts, so no row depends on another having been won. The expectations about winning or
// losing are in the scenario; the test sees the exit status and shows the program's output if it
// is wrong.
struct Playthrough {
  const char* name;  // scenarios/playthrough/<name>.jsonl
  int mission;       // the mission index it plays; the missions before it count as cleared
};

// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const Playthrough& p, std::ostream* os) { *os << p.name; }

class PlaythroughTest : public ::testing::TestWithParam<Playthrough> {
 protected:
  void SetUp() override {
    // Process id and row name keep rows apart when several test processes run at once.
    dir_ =
        fs::temp_directory_path() / ("cm_playthrough_" + std::to_string(::getpid()) + "_" + GetParam().name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A saved game in which the mission list has just unlocked this mission.
  std::string savedGame(int missionsCleared) const {
    // Returns the profile's path, or an empty string if opening, writing or checkpointing fails.
    // The database object is gone on return, before the game opens the file.
    const auto path = (dir_ / "profile.db").string();
    auto profile = ProfileDatabase::Open(path);
    if (!profile) return {};
    // Missions count from 0: with 6 cleared, missions 0 to 5 are done and index 6 is the newest
    // one open.
    profile->writeInt("LevelsCleared", missionsCleared);
    if (!profile->lastWriteOk() || !profile->checkpoint()) return {};
    return path;
  }

  fs::path dir_;
};

TEST_P(PlaythroughTest, PlaysToItsEnd) {
  const Playthrough& p = GetParam();
  const std::string profile = savedGame(p.mission);
  ASSERT_FALSE(profile.empty());
  const auto scenario =
      (fs::path(CM_SOURCE_DIR) / "scenarios/playthrough" / (std::string(p.name) + ".jsonl")).string();
  ASSERT_TRUE(fs::exists(scenario)) << scenario;
  const auto out = (dir_ / "out.txt").string();
  const std::string command = std::string(CM_CITYMISSIONS_EXE) + " --headless --quiet --profile " + profile +
                              " --scenario " + scenario + " > " + out + " 2>&1";
  // The result is a wait status, not an exit code, hence the macros below.
  const int raw = std::system(command.c_str());
  std::ifstream in(out);
  std::stringstream output;
  output << in.rdbuf();
  ASSERT_TRUE(WIFEXITED(raw)) << output.str();
  EXPECT_EQ(WEXITSTATUS(raw), 0) << output.str();
}

// The index is the level number less 3, so level9 is mission 6.
INSTANTIATE_TEST_SUITE_P(Missions, PlaythroughTest,
                         ::testing::Values(Playthrough{"level9_won", 6}, Playthrough{"level9_lost", 6},
                                           Playthrough{"level10_won", 7}, Playthrough{"level10_lost", 7},
                                           Playthrough{"level11_won", 8}, Playthrough{"level11_lost", 8},
                                           Playthrough{"level12_won", 9}, Playthrough{"level12_lost", 9},
                                           Playthrough{"level13_won", 10}, Playthrough{"level13_lost", 10},
                                           Playthrough{"level14_won", 11}, Playthrough{"level14_lost", 11},
                                           Playthrough{"level15_won", 12}, Playthrough{"level15_lost", 12}),
                         [](const ::testing::TestParamInfo<Playthrough>& run) {
                           // GoogleTest allows only letters, digits and underscores here, which
                           // limits how scenarios may be named.
                           return std::string(run.param.name);
                         });

}  // namespace
}  // namespace cm
