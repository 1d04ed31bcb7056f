// The game played as a person plays it: the program in a window on a virtual display, driven by real X
// input (XTest pointer moves, clicks and keys) and by nothing else, read back from the state it writes
// every tenth of a second and from the screen. The menu's panels open and close with plain clicks, the
// pointer is free wherever something wants clicks and held only in free play on foot, the pause's Main
// menu returns to the menu, Play starts the mission the list highlights, and a mission lost with its story
// canvas up is left through the game-over panel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/inspect.h"
#include "flow/ProfileStore.h"
#include "platform/core/engine.h"
#include "platform/profile/profile_database.h"
#include "platform/ui/ui.h"
#include "publisher/SignViewInfo.h"
#include "support/harness.h"
#include "window/virtual_display.h"
#include "window/x_player.h"

namespace cm {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr glm::ivec2 screen{1280, 720};

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// The program on the display, its log in the folder, writing its state every tenth of a second.
class Game {
 public:
  Game(const std::string& display, const fs::path& dir, const fs::path& scenario) : dir_(dir) {
    pid_ = fork();
    if (pid_ != 0) return;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int log = open((dir / "game.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, STDERR_FILENO);
    dup2(log, STDOUT_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string profile = (dir / "profile.db").string(), state = (dir / "state.json").string(),
                      steps = scenario.string();
    execl(CM_CITYMISSIONS_EXE, CM_CITYMISSIONS_EXE, "--screen", "1280x720", "--profile", profile.c_str(),
          "--scenario", steps.c_str(), "--paced", "--state-out", state.c_str(), "--state-every", "0.1",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ~Game() {
    if (running()) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  [[nodiscard]] bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }
  // The last state written, or null before the first.
  [[nodiscard]] Json state() const {
    std::ifstream in(dir_ / "state.json");
    return in ? Json::parse(in, nullptr, false) : Json();
  }
  [[nodiscard]] std::string log() const {
    std::ifstream in(dir_ / "game.log");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.size() > 3000 ? all.substr(all.size() - 3000) : all;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
};

// Where things are on the screen, from the same scene laid out at the same size in this process: the
// centre of each path asked for. One world at a time, so it goes as soon as it has answered.
struct Places {
  std::map<std::string, glm::vec2> centres;
  [[nodiscard]] glm::vec2 operator[](const std::string& path) const {
    const auto it = centres.find(path);
    EXPECT_TRUE(it != centres.end()) << "no place for " << path;
    return it != centres.end() ? it->second : glm::vec2(-1.0f);
  }
};

Places PlacesIn(int buildIndex, const std::vector<std::pair<std::string, int>>& profile,
                const std::vector<std::string>& paths, const std::function<void(TestWorld&)>& prepare = {}) {
  TestWorld::FreshProfile();
  for (const auto& [key, value] : profile) ProfileStore::WriteInt(key, value);
  TestWorld world({.game = true});
  world->screenSize = screen;
  world.startShippedScene(buildIndex);
  world.frames(30);
  Places places;
  if (prepare) prepare(world);
  for (const std::string& path : paths)
    if (SceneObject* o = world.object(path))
      if (auto p = UiCenterOf(*o)) places.centres[path] = *p;
  return places;
}

class Playtest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.name().empty()) player_ = std::make_unique<XPlayer>(display_.name(), screen);
    dir_ = fs::temp_directory_path() / ("cm_playtest_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    game_.reset();
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // The game from its first scene with this profile and these timed, input-free steps.
  void start(const std::vector<std::pair<std::string, int>>& profile, const std::string& steps) {
    ASSERT_FALSE(display_.name().empty()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(player_->connected()) << "no XTest on the virtual display";
    {
      auto db = ProfileDatabase::Open((dir_ / "profile.db").string());
      ASSERT_TRUE(db);
      for (const auto& [key, value] : profile) db->writeInt(key, value);
    }
    std::ofstream(dir_ / "steps.jsonl") << steps << R"({"at": 900, "do": "quit"})"
                                        << "\n";
    game_ = std::make_unique<Game>(display_.name(), dir_, dir_ / "steps.jsonl");
    ASSERT_TRUE(player_->findWindow("City Missions", 30)) << "no game window\n" << game_->log();
  }

  // Waits until the state the game writes says so; a failure names what it last said.
  bool until(const std::string& what, const std::function<bool(const Json&)>& holds, double seconds = 30) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    Json last;
    while (Clock::now() < end) {
      last = game_->state();
      if (last.is_object() && holds(last)) return true;
      if (!game_->running()) break;
      Pause(0.05);
    }
    ADD_FAILURE() << "waited for " << what << "; the state said scene "
                  << (last.is_object() ? last.value("scene", "?") : std::string("(none)")) << ", time scale "
                  << (last.is_object() ? last.value("timeScale", -1.0) : -1.0) << "\n"
                  << game_->log();
    return false;
  }
  bool untilScene(const std::string& scene, double seconds = 90) {
    return until(
        "scene " + scene, [&](const Json& s) { return s.value("scene", "") == scene; }, seconds);
  }
  static int Profile(const Json& s, const std::string& key) {
    const auto& p = s["profile"];
    return p.contains(key) && p[key].is_number() ? p[key].get<int>() : -1;
  }
  Screenshot shot(const std::string& name) {
    Pause(0.7);  // a panel has opened or closed and faded
    return player_->grab(dir_ / (name + ".png"));
  }

  VirtualDisplay display_;
  std::unique_ptr<XPlayer> player_;
  std::unique_ptr<Game> game_;
  fs::path dir_;
};

// How much two pictures of the screen differ: the mean of every channel's difference, 0 to 1.
double Difference(const Screenshot& a, const Screenshot& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1.0;
  double sum = 0.0;
  for (std::size_t k = 0; k < a.rgb.size(); ++k) sum += std::abs(int(a.rgb[k]) - int(b.rgb[k]));
  return sum / (255.0 * static_cast<double>(a.rgb.size()));
}

// Menu: every panel by plain clicks, the list opening on an unlocked mission, Play, the pause, back.
struct Panel {
  const char* name;
  const char* open;   // the button that opens it
  const char* path;   // the panel
  const char* close;  // the button that closes it
};
constexpr Panel menuPanels[] = {
    {"settings", "Canvas/MainMenu/SettingsButton", "Canvas/Settings", "Canvas/Settings/BackButton"},
    {"your_look", "Canvas/MainMenu/CharacterButton", "Canvas/CharacterPanel",
     "Canvas/CharacterPanel/CloseButton"},
    {"drones", "Canvas/MainMenu/DroneButton", "Canvas/DronePanel", "Canvas/DronePanel/CloseButton"},
    {"cash_store", "Canvas/MainMenu/CashStoreButton", "Canvas/CashStorePanel",
     "Canvas/CashStorePanel/CloseButton"},
    {"exit", "Canvas/MainMenu/ExitButton", "Canvas/ExitPanel", "Canvas/ExitPanel/NoButton"},
    {"missions", "Canvas/MainMenu/PlayButton", "Canvas/MissionSelection",
     "Canvas/MissionSelection/BackButton"},
};

TEST_F(Playtest, EveryMenuPanelOpensAndClosesWithPlainClicksAndPlayStartsTheHighlightedMission) {
  // Two missions cleared and a locked one stored, as the weapon store leaves it.
  const std::vector<std::pair<std::string, int>> profile{{"LevelsCleared", 2}, {"MissionSelected", 5}};
  std::vector<std::string> paths{"Canvas/Settings/SoundButton",
                                 "Canvas/MissionSelection/Mission1",
                                 "Canvas/MissionSelection/PlayButton",
                                 "PublisherCanvas/SignInButton",
                                 "PublisherCanvas/SignIn/Panel/Days/SignInTile1",
                                 "PublisherCanvas/SignIn/Panel/CloseButton"};
  for (const Panel& p : menuPanels) paths.insert(paths.end(), {p.open, p.close});
  const Places menu = PlacesIn(2, profile, paths, [](TestWorld& world) {
    world->findObjectOfType<SignViewInfo>()->Show();  // its tiles are placed once it shows
    world.frames(60);
  });
  const Places pause = PlacesIn(3, profile, {"Panels/PausePanel/MainMenuButton"});
  start(profile, "");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(untilScene("Menu")) << "the consent and splash scenes lead to the menu by themselves";
  Pause(0.5);
  EXPECT_FALSE(player_->pointerHeldByAnother()) << "the pointer is free in the menu";
  const Screenshot shown = shot("menu");

  // Each panel changes much of the screen when it comes up, and leaves the menu as it was when it goes.
  for (const Panel& p : menuPanels) {
    SCOPED_TRACE(p.name);
    player_->click(menu[p.open]);
    const Screenshot open = shot(std::string(p.name) + "_open");
    EXPECT_GT(Difference(open, shown), 0.03) << p.path << " is not up after a plain click";
    const std::string name = p.name;
    if (name == "settings") {
      player_->click(menu["Canvas/Settings/SoundButton"]);
      EXPECT_TRUE(until(
          "the sound off", [](const Json& s) { return Profile(s, "vol") == 1; }, 5));
      player_->click(menu["Canvas/Settings/SoundButton"]);
      EXPECT_TRUE(until(
          "the sound on", [](const Json& s) { return Profile(s, "vol") == 0; }, 5));
    } else if (name == "exit") {
      EXPECT_TRUE(until(
          "the exit panel's native ad",
          [](const Json& s) {
            for (const auto& c : s["hostCalls"])
              if (c[0] == "ADShowNative" && c[1] == "101") return true;
            return false;
          },
          5));
    } else if (name == "missions") {
      // It opened on the last unlocked mission, not the stored locked one; tile 1 picks mission 0.
      EXPECT_TRUE(until(
          "the list on mission 2", [](const Json& s) { return Profile(s, "MissionSelected") == 2; }, 5));
      player_->click(menu["Canvas/MissionSelection/Mission1"]);
      EXPECT_TRUE(until(
          "mission 0 picked", [](const Json& s) { return Profile(s, "MissionSelected") == 0; }, 5));
    }
    player_->click(menu[p.close]);
    const Screenshot closed = shot(std::string(p.name) + "_closed");
    EXPECT_LT(Difference(closed, shown), 0.005) << p.path << " is still up after its close button";
  }

  // The sign-in panel: its first tile claims today, its close button puts it away.
  player_->click(menu["PublisherCanvas/SignInButton"]);
  shot("sign_in_open");
  player_->click(menu["PublisherCanvas/SignIn/Panel/Days/SignInTile1"]);
  EXPECT_TRUE(until(
      "day 1 claimed",
      [](const Json& s) {
        const auto& p = s["profile"];
        return p.contains("SignInArr") &&
               p["SignInArr"].get<std::string>().find("\"sign\":true") != std::string::npos;
      },
      5));
  player_->click(menu["PublisherCanvas/SignIn/Panel/CloseButton"]);
  shot("sign_in_closed");

  // Play starts the highlighted mission; on foot the game holds the pointer, the pause lets it go.
  player_->click(menu["Canvas/MainMenu/PlayButton"]);
  Pause(0.6);
  player_->click(menu["Canvas/MissionSelection/PlayButton"]);
  ASSERT_TRUE(untilScene("Level3")) << "Play starts mission 0, picked on the list";
  Pause(1.0);
  EXPECT_TRUE(player_->pointerHeldByAnother()) << "free play on foot holds the pointer for looking";
  shot("mission");
  player_->key("Escape");
  ASSERT_TRUE(until(
      "the pause",
      [](const Json& s) {
        return s["flags"].value("GameManager.GamePaused", false) && s.value("timeScale", 1.0) < 0.01;
      },
      5));
  Pause(0.5);
  EXPECT_FALSE(player_->pointerHeldByAnother()) << "the pause frees the pointer";
  shot("pause");
  player_->click(pause["Panels/PausePanel/MainMenuButton"]);
  ASSERT_TRUE(untilScene("Menu")) << "the pause's Main menu takes a plain click";
  Pause(0.8);
  EXPECT_FALSE(player_->pointerHeldByAnother()) << "back in the menu the pointer is free";
  shot("menu_after_pause");
  player_->click(menu["Canvas/MainMenu/PlayButton"]);
  Pause(0.6);
  shot("missions_after_pause");
  player_->click(menu["Canvas/MissionSelection/PlayButton"]);
  ASSERT_TRUE(untilScene("Level3")) << "Play starts the mission the list highlights";
  EXPECT_EQ(Profile(game_->state(), "MissionSelected"), 0);
}

// A mission lost with its story canvas up: the game-over panel is above it and its Main menu takes the
// click. The story step and the loss come from timed steps that press nothing.
struct StoryMission {
  const char* scene;
  int mission;
  bool fade;  // the story canvas is the fade to black, held up by its animator; else it is up from the start
};

void PrintTo(const StoryMission& m, std::ostream* out) { *out << m.scene; }

class StoryLoss : public Playtest, public ::testing::WithParamInterface<StoryMission> {};

TEST_P(StoryLoss, TheGameOverPanelsMainMenuTakesAPlainClick) {
  const StoryMission& m = GetParam();
  const std::vector<std::pair<std::string, int>> profile{{"LevelsCleared", 12},
                                                         {"MissionSelected", m.mission}};
  // Steps run in the order of their times: the fade held up every quarter second, the loss in between.
  std::vector<std::pair<double, std::string>> timed;
  if (m.fade)
    for (double at = 9.0; at < 60.0; at += 0.25)
      timed.emplace_back(
          at,
          R"("do": "call", "path": "StoryCanvas/Fade", "component": "Animator", "method": "Play", "arg": "Dark")");
  for (int i = 0; i < 5; ++i)
    timed.emplace_back(10.55 + i * 0.1,
                       R"("do": "call", "component": "PlayerHealthbar", "method": "DecreasingHealth")");
  std::stable_sort(timed.begin(), timed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string steps;
  for (const auto& [at, step] : timed) steps += R"({"at": )" + std::to_string(at) + ", " + step + "}\n";
  const Places menu =
      PlacesIn(2, profile, {"Canvas/MainMenu/PlayButton", "Canvas/MissionSelection/PlayButton"});
  const Places panel = PlacesIn(3 + m.mission, profile, {"Panels/GameOverPanel/MainMenuButton"});
  start(profile, steps);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(untilScene("Menu"));
  Pause(0.5);
  player_->click(menu["Canvas/MainMenu/PlayButton"]);
  Pause(0.6);
  player_->click(menu["Canvas/MissionSelection/PlayButton"]);
  ASSERT_TRUE(untilScene(m.scene, 60)) << "the mission is up before its steps are due";
  ASSERT_TRUE(until(
      "the loss", [](const Json& s) { return s["flags"].value("GameManager.GameOver", false); }, 30));
  Pause(1.0);
  EXPECT_FALSE(player_->pointerHeldByAnother()) << "the game-over panel frees the pointer";
  shot("game_over");
  player_->click(panel["Panels/GameOverPanel/MainMenuButton"]);
  ASSERT_TRUE(untilScene("Menu", 15)) << "Main menu on the game-over panel took the click";
  shot("menu");
}

INSTANTIATE_TEST_SUITE_P(
    MissionsWithStoryCanvases, StoryLoss,
    ::testing::Values(StoryMission{"Level4", 1, false},  // the boss's call rings from the start
                      StoryMission{"Level10", 7, true}, StoryMission{"Level11", 8, true}),
    [](const ::testing::TestParamInfo<StoryMission>& param) { return std::string(param.param.scene); });

}  // namespace
}  // namespace cm
