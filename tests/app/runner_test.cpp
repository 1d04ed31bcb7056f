// The citymissions program run headless on scenario files: exit statuses, expectations, profile, dumps.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/runner.h"
#include "app/scenario.h"
#include "support/sanitized.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

// What one run of the program left behind. The status stays -1 when there was no normal exit, a
// value no exit status can have, so a comparison with 0, 1 or 2 cannot pass by accident.
struct RunResult {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// Runs the real program as a child process, on files in a directory that belongs to the test
// alone. All runs of one test share the profile.db there: a test that needs progress to carry over
// simply runs again, and one that needs a new player must delete the profile between runs.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart, and the test name does so for
    // tests within one process.
    dir_ = fs::temp_directory_path() / ("cm_runner_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a directory left by a killed test run could have this very
    // name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Runs after a failed ASSERT too, so no output file outlives the test; that is why the checks
  // print r.output in their messages.
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the text and returns the full path for use in an argument. The stream is a temporary
  // that closes at the end of its statement, so the file is complete before any run reads it. An
  // existing file of that name is replaced, and a folder in the name must already exist.
  std::string file(const std::string& name, const std::string& text) {
    const auto path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs the program through the shell and waits for it to end. The launcher goes directly before
  // the program's path, so it has to end in a space, as in "timeout 20 ". The profile option comes
  // from here, and each run overwrites out.txt, so the output belongs to this run only.
  RunResult run(const std::string& arguments, const std::string& launcher = "") {
    // The arguments are not quoted: the shell splits them at spaces, which lets one string carry
    // several options.
    const std::string command = launcher + std::string(CM_CITYMISSIONS_EXE) +
                                " --headless --quiet --profile " + path("profile.db") + " " + arguments +
                                " > " + path("out.txt") + " 2>&1";
    RunResult result;
    const int raw = std::system(command.c_str());
    // WEXITSTATUS means something only after a normal exit. A failed std::system gives -1, which
    // WIFEXITED also rejects.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(path("out.txt"));
    std::stringstream buffer;
    buffer << in.rdbuf();
    result.output = buffer.str();
    return result;
  }

  // Reads a file that a run wrote in the test's directory. A missing or broken file makes the
  // parser throw, which gtest reports as a failure of the test, so callers check the run's status
  // first to get the clearer message.
  nlohmann::json readJson(const std::string& name) {
    std::ifstream in(path(name));
    return nlohmann::json::parse(in);
  }

  fs::path dir_;
};

// Nothing is tapped in this scenario, so the way from Splash to Menu has to happen by itself
// within nine seconds.
TEST_F(RunnerTest, ReachesTheMenuWithoutInputFromAnEmptyProfile) {
  auto scenario = file("s.jsonl", R"({"at": 1, "do": "expect", "scene": "Splash"})"
                                  "\n"
                                  R"({"at": 9, "do": "expect", "scene": "Menu"})"
                                  "\n");
  // The scenario checks moments during the run, while the state file tells how the run ended.
  auto r = run("--scenario " + scenario + " --state-out " + path("state.json"));
  EXPECT_EQ(r.status, 0) << r.output;
  auto state = readJson("state.json");
  EXPECT_EQ(state["scene"], "Menu");
  EXPECT_EQ(state["buildIndex"], 2);
  EXPECT_FLOAT_EQ(state["timeScale"].get<float>(), 1.0f);
  EXPECT_TRUE(state["flags"].is_object());
  // The receiver announced itself once and survived into the menu.
  int ready = 0;
  // Host calls are listed as pairs of method and argument, so only an onReady with an empty
  // argument counts.
  for (const auto& call : state["hostCalls"]) ready += call == nlohmann::json::array({"onReady", ""}) ? 1 : 0;
  EXPECT_EQ(ready, 1);
}

// The bundled scenarios carry their own expectations. A step that fails ends the run with status 1
// and a scenario that cannot be loaded ends it with 2, so a status of 0 is the whole verdict, and
// the output printed on failure names the file and line of the step.
TEST_F(RunnerTest, BundledDemoPlaysThroughTheMenuIntoAMissionAndBack) {
  // lexically_normal takes the ".." parts out of the text of the path without looking at the disk,
  // which also makes the path shorter in messages.
  const auto demo = (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/demo.jsonl").lexically_normal().string();
  auto r = run("--scenario " + demo);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(RunnerTest, BundledDriveGetsIntoAParkedCarDrivesAStreetAndGetsOut) {
  const auto drive = (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/drive.jsonl").lexically_normal().string();
  auto r = run("--scenario " + drive + " --state-out " + path("state.json"));
  EXPECT_EQ(r.status, 0) << r.output;
  // Getting out of the car must leave the player in the mission, not back in the menu.
  EXPECT_EQ(readJson("state.json")["scene"], "Level3");
}

TEST_F(RunnerTest, BundledCityEdgeStopsACarAndThePlayerAtTheEndOfAStreet) {
  const auto edge =
      (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/city_edge.jsonl").lexically_normal().string();
  auto r = run("--scenario " + edge);
  EXPECT_EQ(r.status, 0) << r.output;
}

// The same chain of checkpoints is driven in the life cycle test further down, there as a replay
// after a lost round and with the rewards checked; here the bundled file is the only judge.
TEST_F(RunnerTest, BundledCheckpointsDrivesLevel3sChainToTheClearedPanel) {
  const auto chain =
      (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/checkpoints.jsonl").lexically_normal().string();
  auto r = run("--scenario " + chain);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(RunnerTest, BundledDevKeysCloseSettingsShowTheMapFreezeResumeAndCountScreenshots) {
  const auto keys =
      (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/dev_keys_and_map.jsonl").lexically_normal().string();
  auto r = run("--scenario " + keys);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(RunnerTest, BundledReverseBrakesToAStandBeforeFirstGear) {
  const auto reverse =
      (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/reverse.jsonl").lexically_normal().string();
  auto r = run("--scenario " + reverse);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(RunnerTest, BundledRobberyFadesInTheBankThenTheEscapeClearsTheMission) {
  const auto robbery =
      (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/robbery.jsonl").lexically_normal().string();
  auto r = run("--scenario " + robbery);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(RunnerTest, BundledDateHoldsTheCarInTheDarkThenItDrivesOn) {
  const auto date = (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/date.jsonl").lexically_normal().string();
  auto r = run("--scenario " + date);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(RunnerTest, BundledPistolPickUpIsWalkedIntoThenReloadedAndAimedFromTheHud) {
  const auto pickUp =
      (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/pistol_pickup.jsonl").lexically_normal().string();
  auto r = run("--scenario " + pickUp);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(RunnerTest, BundledChaseMissionsAreWonAndLostAtTheWheel) {
  // The follow mission: keeping the car in sight to the route's end, or letting it get away; the bomb
  // cars: each shot from beyond the blast, or one rammed.
  for (const char* name : {"level13_won", "level13_lost", "level15_won", "level15_lost"}) {
    // Adds the scenario's name to any failure, since the four runs share the lines below.
    SCOPED_TRACE(name);
    const auto scenario = (fs::path(CM_TEST_DATA_DIR) / "../../scenarios" / (std::string(name) + ".jsonl"))
                              .lexically_normal()
                              .string();
    // Each scenario starts as a new player. The two side files are the ones SQLite keeps next to a
    // database, and they must go with it: a write-ahead log left alone could be taken for part of
    // the next profile. Within this loop, file is the variable and hides the fixture's method.
    for (const char* file : {"profile.db", "profile.db-wal", "profile.db-shm"}) fs::remove(path(file));
    auto r = run("--scenario " + scenario);
    EXPECT_EQ(r.status, 0) << r.output;
  }
}

// One player's way through the first missions on one profile: each mission lost first, then won, which
// unlocks the next on the mission list. Every step is what a player's hands would do.
TEST_F(RunnerTest, PlaythroughsLoseThenWinEachOfTheFirstMissionsFromThePlayButton) {
  // The whole chain takes minutes under the sanitizers; there the first mission's pair, on foot and at
  // the wheel, takes the route steps through them.
  const std::vector<const char*> names =
      sanitized ? std::vector<const char*>{"level3_lost", "level3_won"}
                : std::vector<const char*>{"level3_lost", "level3_won", "level4_lost", "level4_won",
                                           "level5_lost", "level5_won", "level6_lost", "level6_won",
                                           "level7_lost", "level7_won", "level8_lost", "level8_won"};
  // The order is part of the test. The profile is left in place between the runs, so each scenario
  // finds the missions that the ones before it unlocked.
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const auto scenario =
        (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/playthrough" / (std::string(name) + ".jsonl"))
            .lexically_normal()
            .string();
    auto r = run("--scenario " + scenario);
    // Stops at the first failure, because every later scenario needs the progress this one should
    // have saved.
    ASSERT_EQ(r.status, 0) << r.output;
  }
}

TEST_F(RunnerTest, BundledDemolitionMissionBlowsTheWarehouseKillsItsGuardsAndIsWalkedOut) {
  const auto scenario =
      (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/level7_demolition.jsonl").lexically_normal().string();
  auto r = run("--scenario " + scenario);
  EXPECT_EQ(r.status, 0) << r.output;
}

// The loss is what the scenario expects, so a mission lost on time still gives status 0.
TEST_F(RunnerTest, BundledGangChaseRunsThePlayerDownAndTheMissionIsLost) {
  // The ambush sets the gang on a player who stands still; they chase it down the street and shoot.
  const auto scenario =
      (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/level9_gang_lost.jsonl").lexically_normal().string();
  auto r = run("--scenario " + scenario);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(RunnerTest, BundledStreetShootingKillsAPedestrianForItsCashAndTheTargetsShotSetsThePoliceOnThePlayer) {
  // Aimed and fired from the HUD: a pedestrian shot dead drops cash the player walks into; one shot on the
  // walking target raises the alarm and the two officers shoot the player down from across the street.
  const auto scenario = (fs::path(CM_TEST_DATA_DIR) / "../../scenarios/level4_street_shooting.jsonl")
                            .lexically_normal()
                            .string();
  auto r = run("--scenario " + scenario);
  EXPECT_EQ(r.status, 0) << r.output;
}

// Follows one mission start from the menu to the loaded level, looking in on it while the load is
// under way. The two steps at 9.55 run in file order: the first sees that the tap on Mission2 left
// the selection at 0 on this new profile, and only then does the direct call select index 1.
TEST_F(RunnerTest, SecondMissionStartsWithLoadingProgressAndOneAdCall) {
  // The pattern for the percentage takes 10% to 89%, so neither an untouched bar nor a finished
  // one matches. The count of 1 on the host call fails on a second ad request as well as on none.
  auto scenario = file(
      "s.jsonl",
      R"({"at": 9, "do": "expect", "scene": "Menu"})"
      "\n"
      R"({"at": 9, "do": "click", "path": "Canvas/MainMenu/PlayButton"})"
      "\n"
      R"({"at": 9.5, "do": "click", "path": "Canvas/MissionSelection/Mission2"})"
      "\n"
      R"({"at": 9.55, "do": "expect", "profile": {"MissionSelected": 0}})"
      "\n"
      R"({"at": 9.55, "do": "call", "component": "LevelSelection", "method": "MissionSelected", "arg": 1})"
      "\n"
      R"({"at": 9.6, "do": "expect", "profile": {"MissionSelected": 1, "LevelName": "Downtown Delivery"}})"
      "\n"
      R"({"at": 10, "do": "click", "path": "Canvas/MissionSelection/PlayButton"})"
      "\n"
      // Mid-load: the four frames of the background load end in the switch just after 10.08 s.
      R"({"at": 10.07, "do": "expect", "hostCall": ["ADShowNative", "102"], "count": 1})"
      "\n"
      R"({"at": 10.07, "do": "expect", "text": "Canvas/LoadingPanel/Bar/Percent", "matches": "[1-8][0-9]%"})"
      "\n"
      R"({"at": 12, "do": "expect", "scene": "Level4"})"
      "\n"
      R"({"at": 12, "do": "expect", "profile": {"MissionSelected": 1}})"
      "\n");
  auto r = run("--scenario " + scenario);
  EXPECT_EQ(r.status, 0) << r.output;
}

// Three runs on one profile: the first earns 1000 cash and switches vol to 1, the second finds
// both and then clears the save, and the third finds them gone. Within the second run the
// expectation has to come before the call, as both are due at 9 s.
TEST_F(RunnerTest, ProfileSurvivesRunsAndClearSaveOkEmptiesIt) {
  auto write =
      file("w.jsonl", R"({"at": 9, "do": "call", "component": "MenuManger", "method": "Video_CallBack"})"
                      "\n"
                      R"({"at": 9.1, "do": "call", "component": "MenuManger", "method": "Sound"})"
                      "\n");
  // Nothing is passed on but the profile file, so what the next run sees was read back from disk.
  ASSERT_EQ(run("--scenario " + write).status, 0);
  auto check =
      file("c.jsonl", R"({"at": 9, "do": "expect", "profile": {"Cash": 1000, "vol": 1}})"
                      "\n"
                      R"({"at": 9, "do": "call", "component": "MenuManger", "method": "ClearSaveOk"})"
                      "\n");
  // The clearing step is in this run, so the checks after it mean nothing unless it came through.
  auto r = run("--scenario " + check);
  ASSERT_EQ(r.status, 0) << r.output;
  auto empty =
      file("e.jsonl", R"({"at": 9, "do": "expect", "profile": {"Cash": 0, "vol": 0, "LevelsCleared": 0}})"
                      "\n");
  r = run("--scenario " + empty + " --state-out " + path("state.json"));
  EXPECT_EQ(r.status, 0) << r.output;
  auto state = readJson("state.json");
  // A value that is not stored reads as 0, so the expectation in the scenario would also pass on a
  // stored zero. Only the state file can tell the two apart.
  EXPECT_FALSE(state["profile"].contains("Cash"));
  EXPECT_FALSE(state["profile"].contains("vol"));
}

// Each reward must reach the disk when it is paid and not when the program shuts down, since
// SIGKILL gives the process no chance to finish anything.
TEST_F(RunnerTest, KilledProcessKeepsEveryWrite) {
  // Two rewards of 1000 each, in two separate steps, so that the second write is tested on top of
  // the first.
  auto scenario =
      file("k.jsonl", R"({"at": 9, "do": "call", "component": "MenuManger", "method": "Video_CallBack"})"
                      "\n"
                      R"({"at": 9, "do": "call", "component": "MenuManger", "method": "Video_CallBack"})"
                      "\n");
  // Started by hand because run() waits for the end and puts a shell in between, whereas the
  // signal has to reach the program itself. Should exec fail, the child must go by _exit: a normal
  // return would carry a second copy of the test through the rest of the suite and delete the
  // directory.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(CM_CITYMISSIONS_EXE, CM_CITYMISSIONS_EXE, "--headless", "--quiet", "--profile",
            path("profile.db").c_str(), "--scenario", scenario.c_str(), "--seconds", "100000", "--log",
            path("game.log").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait until both rewards have been paid, then kill without warning.
  bool paid = false;
  // Gives up after about 30 s, 600 rounds of 50 ms. The run is set to last 100000 s, so it will
  // not end on its own before that.
  for (int i = 0; i < 600 && !paid; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream log(path("game.log"));
    std::stringstream buffer;
    buffer << log.rdbuf();
    // The log line for step 2 is the sign that both calls have returned; the log is read afresh in
    // each round.
    paid = buffer.str().find("scenario step 2 done") != std::string::npos;
  }
  ::kill(child, SIGKILL);
  // Waiting for the child makes sure it is really gone before another process opens the same
  // profile.
  int status = 0;
  ::waitpid(child, &status, 0);
  // Checked only after the kill, so a run that never paid is still ended and collected.
  ASSERT_TRUE(paid);
  // Due at 0 s, before this run could pay anything itself: the 2000 can only come from the killed
  // one.
  auto check = file("c.jsonl", R"({"at": 0, "do": "expect", "profile": {"Cash": 2000}})"
                               "\n");
  auto r = run("--scenario " + check);
  EXPECT_EQ(r.status, 0) << r.output;
  // The right amount is not enough; the program must also have taken the file without complaint.
  EXPECT_EQ(r.output.find("not a valid profile"), std::string::npos) << r.output;
}

// A playtest at the window reads where the game is while it runs: the state file is there, whole, and
// moves on with the run.
TEST_F(RunnerTest, StateEveryWritesTheStateWholeWhileTheRunGoesOn) {
  const std::string state = path("state.json");
  // Forked as in the test above: the state file has to be read while the program is still running.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(CM_CITYMISSIONS_EXE, CM_CITYMISSIONS_EXE, "--headless", "--quiet", "--profile",
            path("profile.db").c_str(), "--seconds", "100000", "--state-out", state.c_str(), "--state-every",
            "0.5", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The different frame numbers seen so far, in the order they were read.
  std::vector<long> frames;
  std::string scene;
  // Goes on until three different states have been seen and the game is in the menu, or for at
  // least 12 s, 600 rounds of 20 ms. A slow machine only takes more rounds.
  for (int i = 0; i < 600 && (frames.size() < 3 || scene != "Menu"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(state);
    // The program may not have written its first state yet, which is no failure.
    if (!in) continue;
    // The last argument turns exceptions off, so broken text comes back as a discarded value that
    // the next line can report in words.
    const auto read = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(read.is_discarded()) << "a half-written state file";
    const long frame = read["frame"].get<long>();
    // Reading is faster than writing, so the same state is often read several times; only a new
    // frame number counts.
    if (frames.empty() || frame != frames.back()) frames.push_back(frame);
    scene = read["scene"].get<std::string>();
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_GE(frames.size(), 3u);
  // A number that went back would mean that an older state had replaced a newer one.
  EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
  // After the first frame, every half second of the run: every 30th frame at 60 frames a second.
  for (long frame : frames) EXPECT_TRUE(frame == 1 || frame % 30 == 0) << frame;
  EXPECT_EQ(scene, "Menu") << "the run went on from the consent scene to the menu meanwhile";
}

// Every shipped scene prints, and prints the same twice; an unknown name or a bad file is refused.
TEST_F(RunnerTest, PrintSceneWritesEachShippedSceneResolvedAndTheSameEveryTime) {
  // The names come from the build list itself, so a scene added there is tested without a change
  // here.
  std::ifstream in(fs::path(CM_SOURCE_DIR) / "scenes/build.json");
  const auto build = nlohmann::json::parse(in);
  ASSERT_FALSE(build["scenes"].empty());
  for (const auto& scene : build["scenes"]) {
    const std::string name = scene["name"];
    SCOPED_TRACE(name);
    auto first = run("--print-scene " + name);
    ASSERT_EQ(first.status, 0) << first.output;
    // The output holds stderr as well, so this also shows that nothing but the scene is printed:
    // one stray message would break the parse.
    const auto resolved = nlohmann::json::parse(first.output);
    EXPECT_FALSE(resolved["objects"].empty());
    EXPECT_TRUE(resolved["templates"].is_object());
    // Compares the text and not the parsed values, so a change in the order of members or in the
    // form of a number counts as a difference.
    EXPECT_EQ(run("--print-scene " + name).output, first.output);
  }
  const auto level3 = nlohmann::json::parse(run("--print-scene Level3").output);
  // Stays false if the object is missing from the scene, so the test cannot pass by finding
  // nothing to check.
  bool sawChain = false;
  for (const auto& o : level3["objects"])
    if (o["name"] == "CheckPoints")
      sawChain = o["components"][0]["fields"]["checkPoints"][0] == "CheckPoints/CheckPoint1";
  EXPECT_TRUE(sawChain) << "references are written as the paths they resolve to";

  auto unknown = run("--print-scene Level99");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find("no scene named \"Level99\""), std::string::npos) << unknown.output;
  // A small scene folder of the test's own, whose one component has a misspelt field. The folder
  // has to be made first, as file() does not create it.
  const fs::path scenes = dir_ / "scenes";
  fs::create_directories(scenes);
  file("scenes/build.json", R"({"scenes":[{"name":"Only","file":"only.json"}]})");
  file("scenes/only.json",
       R"({"objects":[{"name":"Menu","components":[{"type":"MenuManger","Menuss":[]}]}]})");
  // Printing has to go through the same checks as loading for play; the message expected here is
  // the one SceneFileTypoFailsNamingTheField expects from a normal run.
  auto bad = run("--print-scene Only --scenes " + scenes.string());
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.output.find("only.json: object \"Menu\": MenuManger.Menuss: unknown field"),
            std::string::npos)
      << bad.output;
}

// A player's finger lands on whatever is on top: a step whose point does not land on its target fails.
TEST_F(RunnerTest, ATapThatLandsOnAnythingButItsTargetFailsTheRunNamingWhatIsThere) {
  // One scenario, the status it must end with and the text it must print; says is null for the run
  // that passes, which has no message to look for.
  struct Case {
    const char* steps;
    int status;
    const char* says;
  };
  // The point (465, 455) is where the play button lies. A touch given as a bare point means the
  // world, so a button under it is as wrong as a panel over a button. The steps marked "never
  // reached" look for a log line that is never written: if the tap got through, they would fail
  // the run with a different line number and the message would not match.
  const Case cases[] = {
      // The settings panel opens over the main menu, which stays open underneath.
      {R"({"at": 9, "do": "click", "path": "Canvas/MainMenu/SettingsButton"}
{"at": 10, "do": "click", "path": "Canvas/MainMenu/PlayButton"}
{"at": 11, "do": "expect", "log": "never reached"})",
       1, "covered.jsonl:2: click: Canvas/MainMenu/PlayButton at (465, 455) lands on Canvas/Settings"},
      {R"({"at": 9, "do": "touch", "path": "Canvas/MainMenu/SettingsButton"}
{"at": 10, "do": "touch", "x": 465, "y": 455})",
       1, "covered.jsonl:2: touch: the world at (465, 455) lands on Canvas/Settings"},
      {R"({"at": 9, "do": "touch", "x": 465, "y": 455}
{"at": 10, "do": "expect", "log": "never reached"})",
       1,
       "covered.jsonl:1: touch: the world at (465, 455) lands on Canvas/MainMenu/PlayButton/Label (a part of "
       "Canvas/MainMenu/PlayButton)"},
      // Landing on a part of the target (the button's label) is landing on the target.
      {R"({"at": 9, "do": "expect", "object": "Canvas/MissionSelection", "visible": false}
{"at": 9, "do": "touch", "path": "Canvas/MainMenu/PlayButton", "frames": 2}
{"at": 10, "do": "expect", "object": "Canvas/MissionSelection", "visible": true})",
       0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    auto r = run("--scenario " + file("covered.jsonl", c.steps));
    EXPECT_EQ(r.status, c.status) << r.output;
    // Searching for a null pointer is undefined, so the passing case must skip this.
    if (c.says) {
      EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
  }
}

// Pins the meaning of the statuses: 0 for a run that went well or for the help text, 1 for a step
// that failed during the run, and 2 for arguments or files that were refused. The message is
// checked along with the status, since many different problems share one number.
TEST_F(RunnerTest, ExitStatusesNameTheProblem) {
  struct Case {
    std::string arguments;
    int status;
    std::string says;
  };
  // The whole list is built before the first run, and every call of file() in it writes at once.
  // Each case therefore needs its own file name, or a later case would overwrite an earlier one's
  // scenario.
  const std::vector<Case> cases{
      {"--frames x", 2, "--frames needs a whole number"},
      {"--bogus", 2, "unknown argument \"--bogus\""},
      {"--seconds 1 --frames 3", 2, "exclude each other"},
      {"--screen 0x5", 2, "--screen needs"},
      {"--scenario " + file("bad.jsonl", "{\"do\":\"expect\",\"scene\":\"Menu\"}\n{\"do\":\"jump\"}\n"), 2,
       "bad.jsonl:2: unknown step \"jump\""},
      {"--scenario " + file("typo.jsonl", "{\"do\":\"expect\",\"scen\":\"Menu\"}\n"), 2, "typo.jsonl:1:"},
      {"--scenario " + file("fail.jsonl", "{\"at\":8,\"do\":\"expect\",\"scene\":\"Level9\"}\n"), 1,
       "fail.jsonl:1: expectation failed: scene is \"Menu\", expected \"Level9\""},
      {"--host-config " + file("host.json", "{\"rewardedVideo\": 3}"), 2, "rewardedVideo"},
      {"--scenario " + file("flag.jsonl", "{\"do\":\"expect\",\"flag\":\"GameManager.Typo\",\"is\":true}\n"),
       2, "flag.jsonl:1: no process-wide flag named \"GameManager.Typo\""},
      {"--scenario " +
           file("over.jsonl", "{\"do\":\"expect\",\"flag\":\"GameManager.GameOver\",\"is\":true}\n"),
       1, "over.jsonl:1: expectation failed: GameManager.GameOver is false"},
      {"--scenario " + file("near.jsonl", "{\"do\":\"expect\",\"object\":\"Menu\",\"near\":[1,2]}\n"), 2,
       "near.jsonl:1: \"near\" must be [x, y, z]"},
      {"--scenario " +
           file("far.jsonl",
                "{\"at\":8,\"do\":\"expect\",\"object\":\"Canvas\",\"near\":[0,50,0],\"within\":1}\n"),
       1, "far.jsonl:1: expectation failed: Canvas is at (0.00, 0.00, 0.00), more than 1 from [0,50,0]"},
      {"--scenario " +
           file("tag.jsonl", "{\"at\":8,\"do\":\"expect\",\"object\":\"Canvas\",\"tag\":\"Vehicle\"}\n"),
       1, "tag.jsonl:1: expectation failed: Canvas is tagged \"Untagged\", expected \"Vehicle\""},
      {"--scenario " + file("scale.jsonl", "{\"at\":1,\"do\":\"expect\",\"timeScale\":0.5}\n"), 1,
       "scale.jsonl:1: expectation failed: time scale is 1, expected 0.5"},
      // Each kind of expectation reaches its own check and fails with its own message.
      {"--scenario " + file("profile.jsonl", "{\"at\":1,\"do\":\"expect\",\"profile\":{\"Cash\":5}}\n"), 1,
       "profile.jsonl:1: expectation failed: profile \"Cash\" is 0, expected 5"},
      {"--scenario " + file("log.jsonl", "{\"at\":1,\"do\":\"expect\",\"log\":\"no such line ever\"}\n"), 1,
       "log.jsonl:1: expectation failed: log line containing \"no such line ever\" written 0 times"},
      {"--scenario " +
           file("call.jsonl", "{\"at\":1,\"do\":\"expect\",\"hostCall\":[\"NoSuchCall\",null]}\n"),
       1, "call.jsonl:1: expectation failed: host call [\"NoSuchCall\", null] made 0 times"},
      {"--scenario " +
           file("text.jsonl", "{\"at\":1,\"do\":\"expect\",\"text\":\"Nowhere\",\"matches\":\"x\"}\n"),
       1, "text.jsonl:1: expectation failed: no active text label at Nowhere"},
      {"--scenario " +
           file("gone.jsonl", "{\"at\":1,\"do\":\"expect\",\"object\":\"Nowhere\",\"active\":true}\n"),
       1, "gone.jsonl:1: expectation failed: Nowhere does not exist"},
      // An expectation of no known kind, or of none, is a bad scenario.
      {"--scenario " + file("kind.jsonl", "{\"at\":1,\"do\":\"expect\",\"sceen\":\"Menu\"}\n"), 2,
       "kind.jsonl:1: unknown member \"sceen\" for \"expect\""},
      {"--scenario " + file("none.jsonl", "{\"at\":1,\"do\":\"expect\"}\n"), 2,
       "none.jsonl:1: \"expect\" needs exactly one of"},
      // A missing value or a stray word is a bad command line, and the usage line follows the message.
      {"--scenario", 2, "--scenario needs a value\nusage: citymissions"},
      {"--quiet extra", 2, "unknown argument \"extra\"\nusage: citymissions"},
      {"--help", 0, "  --dump-scene FILE"},
  };
  // The runs share one profile, so the cases must not depend on its contents beyond what a new
  // profile holds; the one for Cash expects to find 0.
  for (const auto& c : cases) {
    auto r = run(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
    // Looks for a part of the output, so the usage text that may follow a message does not matter.
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.arguments << "\n" << r.output;
  }
}

// Each of these once stopped the run in the middle with an uncaught exception.
TEST_F(RunnerTest, StepMembersOfTheWrongTypeFailTheLoadNamingLineAndMember) {
  // A scenario line and the message for it, from the line number on; the file name is put in front
  // when the output is searched.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"at":0,"do":"axis","name":"Horizontal","value":1,"seconds":"2"})", R"(:1: "seconds" must be)"},
      {R"({"at":0,"do":"move","path":5,"to":[0,0,0]})", R"(:1: "path" must be)"},
      {R"({"at":0,"do":"move","tag":5,"to":[0,0,0]})", R"(:1: "tag" must be)"},
      {R"({"at":0,"do":"call","component":5,"method":"Go"})", R"(:1: "component" must be)"},
      {R"({"at":0,"do":"call","path":5,"method":"Go"})", R"(:1: "path" must be)"},
      {R"({"at":0,"do":"host","method":"Go","object":5})", R"(:1: "object" must be)"},
  };
  for (const auto& [line, says] : cases) {
    // The quit step ends a run in which the bad line was wrongly accepted, so the test then fails
    // instead of going on.
    auto r = run("--scenario " + file("w.jsonl", line + "\n{\"at\":5,\"do\":\"quit\"}\n"));
    EXPECT_EQ(r.status, 2) << line << "\n" << r.output;
    EXPECT_NE(r.output.find("w.jsonl" + says), std::string::npos) << line << "\n" << r.output;
  }
}

// A directory once ran as an empty scenario and a named pipe blocked the run for good.
TEST_F(RunnerTest, InputsThatAreNotRegularFilesAreRefused) {
  fs::create_directories(path("folder"));
  // No process ever opens this pipe for writing, so a program that simply opened it to read would
  // wait without end.
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  const std::string cases[] = {"--scenario " + path("folder"), "--scenario " + path("pipe"),
                               "--host-config " + path("folder"), "--host-config " + path("pipe")};
  for (const auto& arguments : cases) {
    // timeout ends a blocked program after 20 s and then exits with 124, which the check for 2
    // turns into a failure instead of a hanging test. The single frame keeps a run short if the
    // input was taken after all.
    auto r = run(arguments + " --frames 1", "timeout 20 ");
    EXPECT_EQ(r.status, 2) << arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(": not a regular file"), std::string::npos) << arguments << "\n" << r.output;
  }
}

TEST_F(RunnerTest, LogThatCannotBeWrittenFailsTheRunSayingSo) {
  fs::create_directories(path("folder"));
  // Two ways for the log to be impossible to open: its folder does not exist, or the path is
  // itself a folder.
  for (const auto& log : {path("no/such/folder/game.log"), path("folder")}) {
    // A run without its log counts as refused, status 2, although the game could have played its
    // one frame.
    auto r = run("--frames 1 --log " + log);
    EXPECT_EQ(r.status, 2) << log << "\n" << r.output;
    EXPECT_NE(r.output.find(log + ": cannot write the log"), std::string::npos) << r.output;
  }
}

TEST_F(RunnerTest, SceneFileTypoFailsNamingTheField) {
  // The scene's text is valid JSON and its component is known; only the field name is wrong. It
  // must be refused and not skipped, or a typing mistake would leave the real field at its default
  // without a word.
  const fs::path scenes = dir_ / "scenes";
  fs::create_directories(scenes);
  file("scenes/build.json", R"({"scenes":[{"name":"Only","file":"only.json"}]})");
  file("scenes/only.json",
       R"({"objects":[{"name":"Menu","components":[{"type":"MenuManger","Menuss":[]}]}]})");
  auto r = run("--frames 2 --scenes " + scenes.string());
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("only.json: object \"Menu\": MenuManger.Menuss: unknown field"), std::string::npos)
      << r.output;
}

TEST_F(RunnerTest, DumpSceneListsObjectsWithUiState) {
  // Nine seconds are enough to reach the menu, where the texts and groups looked for below are
  // found.
  auto r = run("--seconds 9 --dump-scene " + path("scene.json"));
  ASSERT_EQ(r.status, 0) << r.output;
  auto dump = readJson("scene.json");
  ASSERT_TRUE(dump.is_array());
  // Each of these has to be found on at least one object of the dump, but not on all of them.
  bool sawReceiver = false, sawText = false, sawGroup = false;
  for (const auto& o : dump) {
    // These four members belong to every object; text and the group's members appear only where
    // there is something to report.
    ASSERT_TRUE(o.contains("path") && o.contains("components") && o.contains("position") &&
                o.contains("active"));
    for (const auto& c : o["components"]) sawReceiver = sawReceiver || c["type"] == "ClientIdeMessage";
    sawText = sawText || o.contains("text");
    // The three have to be on the same object, as they describe one group; found separately they
    // would prove nothing.
    sawGroup = sawGroup || (o.contains("alpha") && o.contains("interactable") && o.contains("blocksInput"));
  }
  EXPECT_TRUE(sawReceiver);
  EXPECT_TRUE(sawText);
  EXPECT_TRUE(sawGroup);
}

// A walker on a floor, alone in a build list of its own.
constexpr const char* fieldScene = R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
  {"name": "Player", "tag": "Player", "components": [{"type": "Rigidbody", "mass": 70, "constraints": 56},
    {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "ThirdPersonController"}]},
  {"name": "Dial", "rotation": [0, 90, 0], "scale": [2, 2, 2], "children": [
    {"name": "Needle", "rotation": [30, 45, 15], "scale": [1, 3, 1],
     "components": [{"type": "Text", "text": "N", "color": [1, 0.5, 0, 0.25]}]}]}
]})";

TEST_F(RunnerTest, AxisStepThatBeginsAsTheLastOneOfThatNameEndsKeepsItsValue) {
  const fs::path scenes = dir_ / "scenes";
  fs::create_directories(scenes);
  file("scenes/build.json", R"({"scenes":[{"name":"Field","file":"field.json"}]})");
  file("scenes/field.json", fieldScene);
  // At 1.5 s the first Vertical step ends and the second begins: the walk goes on for another second.
  // The third step shows that an axis still stops when its time is up.
  auto scenario = file("s.jsonl", R"(
{"at": 0.5, "do": "axis", "name": "Vertical", "value": 1, "seconds": 1}
{"at": 1.5, "do": "axis", "name": "Vertical", "value": 1, "seconds": 1}
{"at": 3, "do": "expect", "object": "Player", "near": [0, 0, 5], "within": 0.5}
{"at": 3, "do": "axis", "name": "Vertical", "value": 1, "seconds": 1}
{"at": 5, "do": "expect", "object": "Player", "near": [0, 0, 7.5], "within": 0.5}
)");
  // An exact frame time, and the default one, whose sums of frame times drift.
  for (const char* frameTime : {"--dt 0.125", ""}) {
    // 0.125 is exact in binary, so the steps at 0.5 s and 1.5 s fall precisely on frames 4 and 12.
    // The default frame time is not, so there the end of one step and the start of the next may be
    // seen a frame apart.
    auto r = run(std::string(frameTime) + " --scenes " + scenes.string() + " --scenario " + scenario);
    EXPECT_EQ(r.status, 0) << frameTime << "\n" << r.output;
  }
}

// A walker, a flag to walk to and a wall with a point behind it that no straight walk reaches.
constexpr const char* routeScene = R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
  {"name": "Player", "tag": "Player", "components": [{"type": "Rigidbody", "mass": 70, "constraints": 56},
    {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "ThirdPersonController"}]},
  {"name": "Flag", "position": [-6, 0, 8]},
  {"name": "Wall", "position": [0, 1, -10], "components": [{"type": "BoxCollider", "size": [30, 2, 1]}]},
  {"name": "BehindWall", "position": [0, 0, -14]}
]})";

// A steer step is over only when the player has arrived, and the steps after it wait, whatever
// their time says. Arriving within 0.5 is enough, so the positions are checked with 0.6, a little
// more. The checks half a second and a second after arrival show that the player stands still and
// does not walk on through the target.
TEST_F(RunnerTest, SteerWalksToATargetAndHoldsBackTheStepsAfterItUntilThere) {
  const fs::path scenes = dir_ / "scenes";
  fs::create_directories(scenes);
  file("scenes/build.json", R"({"scenes":[{"name":"Field","file":"field.json"}]})");
  // The player starts at the origin and the flag is at (-6, 0, 8), which is 10 away. From there to
  // (4, 0, 8) is 10 again; walked at 2.5 a second it would take 4 s, against a timeout of 2.6.
  file("scenes/field.json", routeScene);
  // The flag lies 10 away, four seconds' walk: the step due at 1 s must wait for the arrival. The second
  // leg, another 10, is run: walking it would take longer than its timeout allows.
  auto scenario = file("s.jsonl", R"(
{"at": 0.2, "do": "steer", "toward": "Flag", "within": 0.5, "timeout": 10}
{"at": 1, "do": "expect", "object": "Player", "near": [-6, 0, 8], "within": 0.6}
{"after": 0.5, "do": "expect", "object": "Player", "near": [-6, 0, 8], "within": 0.6}
{"do": "steer", "to": [4, 0, 8], "within": 0.5, "timeout": 2.6, "run": true}
{"after": 0, "do": "expect", "object": "Player", "near": [4, 0, 8], "within": 0.6}
{"after": 1, "do": "expect", "object": "Player", "near": [4, 0, 8], "within": 0.8}
)");
  auto r = run("--scenes " + scenes.string() + " --scenario " + scenario + " --log " + path("log.txt"));
  EXPECT_EQ(r.status, 0) << r.output;
  std::ifstream in(path("log.txt"));
  std::stringstream log;
  log << in.rdbuf();
  // Arriving is reported in the log, under the name of the target as the scenario gave it.
  EXPECT_NE(log.str().find("steer: the player came within 0.5 of Flag"), std::string::npos) << log.str();
}

// A steer that cannot succeed must end the run with status 1 and point to its own line, both when
// the way is blocked and when the target does not exist.
TEST_F(RunnerTest, SteerThatCannotArriveFailsNamingItsLine) {
  const fs::path scenes = dir_ / "scenes";
  fs::create_directories(scenes);
  file("scenes/build.json", R"({"scenes":[{"name":"Field","file":"field.json"}]})");
  file("scenes/field.json", routeScene);
  // The wall is 30 wide and stands across the straight line to the point 14 away. Without it the
  // walker would come within 0.5 after 13.5 / 2.5 = 5.4 s, inside the 6 s allowed, so it is the
  // wall that causes the timeout.
  const std::pair<std::string, std::string> cases[] = {
      // Straight at the wall: the walker pushes against it until the time is up.
      {R"({"at":0.2,"do":"steer","toward":"BehindWall","within":0.5,"timeout":6})",
       "s.jsonl:2: steer: timed out after 6 s: the player is still "},
      {R"({"at":0.2,"do":"steer","toward":"Nowhere","within":0.5,"timeout":6})",
       "s.jsonl:2: steer: no active object at Nowhere"},
  };
  for (const auto& [line, says] : cases) {
    auto scenario = file("s.jsonl", "{\"do\":\"expect\",\"scene\":\"Field\"}\n" + line +
                                        "\n{\"after\":0,\"do\":\"expect\",\"scene\":\"Nothing\"}\n");
    auto r = run("--scenes " + scenes.string() + " --scenario " + scenario);
    EXPECT_EQ(r.status, 1) << line << "\n" << r.output;
    EXPECT_NE(r.output.find(says), std::string::npos) << r.output;
  }
}

// The same kind of step walks while the player is on foot and drives once he is in the car. The
// first leg at the wheel need only come within 4 of its point and the second within 3. The speed
// must then read 0 or 1, and the car's place is checked both at once and two seconds later, so a
// car that rolls on after braking fails.
TEST_F(RunnerTest, SteerWalksToACarThenDrivesItRoundACornerAndStopsThere) {
  // Level3 from the menu: on foot to the parked car's door, in, then at the wheel down the street and
  // right at the crossing, where the car brakes to a stand.
  auto scenario = file("s.jsonl", R"(
{"at": 9, "do": "click", "path": "Canvas/MainMenu/PlayButton"}
{"at": 9.5, "do": "click", "path": "Canvas/MissionSelection/Mission1"}
{"at": 10, "do": "click", "path": "Canvas/MissionSelection/PlayButton"}
{"at": 11, "do": "expect", "scene": "Level3"}
{"at": 11.5, "do": "steer", "toward": "ParkedCar1/Handle", "within": 0.4, "timeout": 10}
{"after": 0.1, "do": "press", "name": "EnterVehicle"}
{"after": 0.1, "do": "steer", "to": [4, 1, -5], "within": 4, "timeout": 30}
{"after": 0, "do": "expect", "object": "ParkedCar1", "tag": "Vehicle"}
{"do": "steer", "to": [40, 1, 4], "within": 3, "timeout": 20}
{"after": 0, "do": "expect", "text": "DrivingHUD/Tachometer/Speed", "matches": "[0-1]"}
{"after": 0, "do": "expect", "object": "ParkedCar1", "near": [40, 1, 4], "within": 5}
{"after": 2, "do": "expect", "object": "ParkedCar1", "near": [40, 1, 4], "within": 5}
)");
  auto r = run("--scenario " + scenario);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(RunnerTest, LookTurnsTheCameraOntoATargetBehindItOrFailsNamingItsLine) {
  // Level3's character camera starts looking up the street; the parked car across it lies off to the
  // side and behind. An angle no stick can hold exactly times out instead.
  const std::string start = R"(
{"at": 9, "do": "click", "path": "Canvas/MainMenu/PlayButton"}
{"at": 9.5, "do": "click", "path": "Canvas/MissionSelection/Mission1"}
{"at": 10, "do": "click", "path": "Canvas/MissionSelection/PlayButton"}
{"at": 11, "do": "expect", "scene": "Level3"}
)";
  // A look step to add after the common start, the status it must end with and the line it must
  // leave in the log.
  struct Case {
    const char* look;
    int status;
    const char* says;
  };
  // Both cases turn to the same car. The first allows an error of one degree and four seconds,
  // while the second asks for a millionth of a degree within one second.
  for (
      const Case& c : {
          Case{
              R"({"at": 11.2, "do": "look", "toward": "ParkedCar2", "within": 1, "timeout": 4, "height": 0})",
              0, "look: the camera came within 1 degrees of ParkedCar2"},
          Case{R"({"at": 11.2, "do": "look", "toward": "ParkedCar2", "within": 1e-6, "timeout": 1})", 1,
               "s.jsonl:6: look: timed out after 1 s: the camera is still "},
      }) {
    SCOPED_TRACE(c.look);
    auto scenario = file("s.jsonl", start + c.look + "\n");
    // Makes sure that the text found below was written by this run and not by the one before.
    fs::remove(path("log.txt"));
    auto r = run("--scenario " + scenario + " --log " + path("log.txt"));
    EXPECT_EQ(r.status, c.status) << r.output;
    std::ifstream in(path("log.txt"));
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find(c.says), std::string::npos) << log.str();
  }
}

// The needle hangs below the dial, so its own values and the resulting ones differ and a mix-up of
// the two shows. The dial has no parent: both forms must agree there.
TEST_F(RunnerTest, DumpSceneGivesRotationsInSceneFileDegreesScalesAndTextColours) {
  const fs::path scenes = dir_ / "scenes";
  fs::create_directories(scenes);
  file("scenes/build.json", R"({"scenes":[{"name":"Field","file":"field.json"}]})");
  file("scenes/field.json", fieldScene);
  auto r = run("--frames 2 --scenes " + scenes.string() + " --dump-scene " + path("scene.json"));
  ASSERT_EQ(r.status, 0) << r.output;
  // Both stay null until the loop finds them, and the is_object check then stops the test before a
  // null is used.
  nlohmann::json needle, dial;
  for (const auto& o : readJson("scene.json")) {
    if (o["path"] == "Dial/Needle") needle = o;
    if (o["path"] == "Dial") dial = o;
  }
  ASSERT_TRUE(needle.is_object() && dial.is_object()) << r.output;
  // Holds a reference to the dump's entry, so dial and needle have to outlive the cases.
  struct Case {
    const nlohmann::json& entry;
    const char* member;
    std::vector<float> want;
  };
  // The dial's turn of 90 degrees about the upright axis adds to the needle's own 45 to give 135
  // and leaves the other two angles as they are. Scales multiply along the chain: (1, 3, 1) under
  // 2 gives (2, 6, 2).
  for (const Case& c : {Case{dial, "rotation", {0, 90, 0}}, Case{dial, "localRotation", {0, 90, 0}},
                        Case{dial, "scale", {2, 2, 2}}, Case{dial, "localScale", {2, 2, 2}},
                        Case{needle, "localRotation", {30, 45, 15}}, Case{needle, "rotation", {30, 135, 15}},
                        Case{needle, "localScale", {1, 3, 1}}, Case{needle, "scale", {2, 6, 2}},
                        Case{needle, "textColor", {1, 0.5f, 0, 0.25f}}}) {
    ASSERT_TRUE(c.entry.contains(c.member)) << c.entry["path"] << " " << c.member;
    const auto& got = c.entry[c.member];
    // The lengths must agree before the loop below uses the wanted length to index what was found.
    ASSERT_EQ(got.size(), c.want.size()) << c.entry["path"] << " " << c.member;
    for (std::size_t i = 0; i < c.want.size(); ++i)
      EXPECT_NEAR(got[i].get<float>(), c.want[i], 1e-3)
          << c.entry["path"] << " " << c.member << "[" << i << "]";
  }
  // An object without a text must not have the member at all, not even with a default colour.
  EXPECT_FALSE(dial.contains("textColor"));
}

// One run through a whole mission. Each pause lasts about 0.6 s at a time scale of 1e-5, which
// almost stops the countdown while the scenario's own clock goes on. The two minutes that began
// soon after 10 s therefore end a little after 130 s: no game over at 125 and exactly one at 135.
// Host calls are counted over the whole run, so ad 103 stands at 1 after the loss and at 2 after
// the win, and only the win pays cash.
TEST_F(RunnerTest, MissionLifeCyclePauseLoseReplayClearNext) {
  // Mission 0 runs against a two-minute countdown; the replay is won by driving the checkpoints to the bay.
  auto scenario = file("life.jsonl", R"(
{"at": 9, "do": "click", "path": "Canvas/MainMenu/PlayButton"}
{"at": 9.5, "do": "click", "path": "Canvas/MissionSelection/Mission1"}
{"at": 10, "do": "click", "path": "Canvas/MissionSelection/PlayButton"}
{"at": 11, "do": "expect", "scene": "Level3"}
{"at": 11.5, "do": "expect", "text": "Canvas/HUD/Clock", "matches": "01:5[0-9]"}
{"at": 11.5, "do": "expect", "text": "Canvas/HUD/LevelName", "matches": "Harbour Run"}
{"at": 12, "do": "key", "key": "Escape"}
{"at": 12.1, "do": "expect", "flag": "GameManager.GamePaused", "is": true}
{"at": 12.1, "do": "expect", "flag": "GameManager.PauseOnce", "is": false}
{"at": 12.1, "do": "expect", "timeScale": 1e-5}
{"at": 12.6, "do": "click", "path": "Panels/PausePanel/ResumeButton"}
{"at": 12.8, "do": "expect", "flag": "GameManager.GamePaused", "is": false}
{"at": 12.8, "do": "expect", "flag": "GameManager.PauseOnce", "is": true}
{"at": 12.8, "do": "expect", "timeScale": 1}
{"at": 13, "do": "click", "path": "Canvas/HUD/Controls/PauseButton"}
{"at": 13.1, "do": "expect", "hostCall": ["ADShowNative", "101"], "count": 1}
{"at": 13.1, "do": "expect", "hostCall": ["TestADShowNative", "101"], "count": 1}
{"at": 13.1, "do": "expect", "flag": "GameManager.PauseOnce", "is": false}
{"at": 13.6, "do": "click", "path": "Panels/PausePanel/ResumeButton"}
{"at": 13.8, "do": "expect", "timeScale": 1}
{"at": 125, "do": "expect", "log": "Gameover", "count": 0}
{"at": 135, "do": "expect", "log": "Gameover", "count": 1}
{"at": 135, "do": "expect", "flag": "GameManager.GameOver", "is": true}
{"at": 135, "do": "expect", "profile": {"adss_gameover": 1}}
{"at": 135, "do": "expect", "hostCall": ["ADShowNative", "103"], "count": 1}
{"at": 135, "do": "expect", "text": "Canvas/HUD/Clock", "matches": "00:00"}
{"at": 136, "do": "click", "path": "Panels/GameOverPanel/ReplayButton"}
{"at": 138, "do": "expect", "scene": "Level3"}
{"at": 138, "do": "expect", "flag": "GameManager.GameOver", "is": false}
{"at": 138, "do": "expect", "profile": {"adss_gameover": 0, "Cash": 0}}
{"at": 138.5, "do": "steer", "toward": "ParkedCar2/Handle", "within": 0.4, "timeout": 12}
{"after": 0.1, "do": "press", "name": "EnterVehicle"}
{"after": 0.1, "do": "steer", "toward": "CheckPoints/CheckPoint1", "within": 2, "timeout": 20, "stop": false}
{"after": 0, "do": "steer", "toward": "CheckPoints/CheckPoint2", "within": 2, "timeout": 15, "stop": false}
{"after": 0, "do": "steer", "toward": "CheckPoints/CheckPoint3", "within": 2, "timeout": 15, "stop": false}
{"after": 0, "do": "steer", "toward": "CheckPoints/EndPoint", "within": 2, "timeout": 15}
{"after": 0, "do": "steer", "toward": "ParkingLevelClear", "within": 1, "timeout": 15}
{"after": 2, "do": "expect", "profile": {"Cash": 200, "LevelScore": 100, "LevelsCleared": 1, "MissionSelected": 1, "adss_clear": 1}}
{"after": 0, "do": "expect", "hostCall": ["ADShowNative", "103"], "count": 2}
{"after": 0.5, "do": "click", "path": "Panels/LevelClearedPanel/NextButton"}
{"after": 2, "do": "expect", "scene": "Level4"}
{"after": 0, "do": "expect", "profile": {"Cash": 200, "LevelScore": 100, "MissionSelected": 1}}
)");
  auto r = run("--scenario " + scenario + " --state-out " + path("state.json"));
  // The flags read next are worth checking only if all steps passed.
  ASSERT_EQ(r.status, 0) << r.output;
  auto flags = readJson("state.json")["flags"];
  // Asks only whether the name is listed, so a flag that is false must still be written to the
  // file.
  for (const char* name :
       {"GameManager.GameOver", "GameManager.LevelCleared", "GameManager.GamePaused", "GameManager.PauseOnce",
        "Timer.start", "pistolFirePolice.startFiring", "EnemyAI.attackNow"})
    EXPECT_TRUE(flags.contains(name)) << name;
  // It was true after the lost round, so this shows the value at the end of the run and not one
  // kept from earlier.
  EXPECT_EQ(flags["GameManager.GameOver"], false);
}

// A mission with traffic, pedestrians, a kill, random cash and gunfire, played twice from a fresh profile:
// the state and the scene dump agree byte for byte, and another seed shows the comparison can tell.
TEST_F(RunnerTest, SameSeedAndScenarioGiveTheSameStateAndSceneDumpByteForByte) {
  const auto scenario =
      (fs::path(CM_SOURCE_DIR) / "scenarios/level4_street_shooting.jsonl").lexically_normal().string();
  // Plays the scenario once and returns the result with the text of both files. The name keeps the
  // files of the three plays apart, and the seed is the only thing that differs in what the game
  // is given.
  const auto play = [&](const std::string& name, const std::string& seed) {
    // Otherwise the second play would start with the cash the first one picked up, and the states
    // would differ for that reason alone.
    fs::remove(path("profile.db"));
    // The date is fixed as well, since the profile may hold days of the calendar and a run past
    // midnight must not look like a difference.
    const auto r = run("--seed " + seed + " --date 2027-01-03 --scenario " + scenario + " --state-out " +
                       path(name + ".state.json") + " --dump-scene " + path(name + ".scene.json"));
    std::ifstream state(path(name + ".state.json"), std::ios::binary), scene(path(name + ".scene.json"));
    std::stringstream a, b;
    a << state.rdbuf();
    b << scene.rdbuf();
    return std::tuple{r, a.str(), b.str()};
  };
  const auto [first, firstState, firstScene] = play("first", "1");
  ASSERT_EQ(first.status, 0) << first.output;
  const auto [second, secondState, secondScene] = play("second", "1");
  ASSERT_EQ(second.status, 0) << second.output;
  // Compares inside EXPECT_TRUE so that a failure prints one sentence; EXPECT_EQ would print both
  // texts in full.
  EXPECT_TRUE(firstState == secondState) << "the two runs' states differ";
  EXPECT_TRUE(firstScene == secondScene) << "the two runs' scene dumps differ";
  // The new fields are part of what is compared.
  EXPECT_FALSE(nlohmann::json::parse(firstState)["audio"].empty());
  // Shows that the compared text really holds animator states and screen rectangles; two dumps
  // without them would also be equal.
  EXPECT_NE(firstScene.find("\"animator\""), std::string::npos);
  EXPECT_NE(firstScene.find("\"screen\""), std::string::npos);

  const auto [other, otherState, otherScene] = play("other", "2");
  // It is enough that one of the two files differs, since a seed need not show in both.
  EXPECT_FALSE(otherState == firstState && otherScene == firstScene) << "another seed changed nothing";
}

}  // namespace
}  // namespace cm
