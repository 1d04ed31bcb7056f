// Every quoted #include in src/ must follow the folder arrows that the build declares for its libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks each quoted include in src/ against the folder arrows passed in as CM_FOLDER_RULES.
// EngineRules parses that string into a map, PartOf turns a file path or an include path into the
// part that owns it, and Allowed decides whether one part may include from another. One test
// proves the table covers the engine tree, one scans the real sources, and one feeds known pairs
// through the same two functions. The folders in this set count as a single part, "gameplay", so
// they may include one another freely.
const std::set<std::string> kGameplay = {"flow",    "missions", "combat",    "presentation", "vehicles",
                                         "minimap", "shop",     "publisher", "devtools"};

// "platform/core:|platform/scene:core|..." as the top-level CMakeLists.txt writes it.
std::map<std::string, std::set<std::string>> EngineRules() {
  // Maps a folder to the folders it may include from. "platform/scene:core" becomes
  // "platform/scene" with the set {"platform/scene", "platform/core"}.
  std::map<std::string, std::set<std::string>> rules;
  std::stringstream all(CM_FOLDER_RULES);
  std::string entry;
  while (std::getline(all, entry, '|')) {
    if (entry.empty()) continue;
    const auto colon = entry.find(':');
    const std::string folder = entry.substr(0, colon);
    auto& uses = rules[folder];
    // A folder may include its own headers, though the table does not list it as its own
    // dependency. "platform/core:" therefore ends up with just itself.
    uses.insert(folder);
    std::stringstream deps(entry.substr(colon + 1));
    std::string dep;
    while (std::getline(deps, dep, ','))
      if (!dep.empty()) uses.insert("platform/" + dep);
  }
  return rules;
}

// The part of the tree a path under src/ belongs to: an engine folder, "gameplay", "game" or a front end
// ("app", "window", "browser").
std::string PartOf(const std::string& relative, const std::map<std::string, std::set<std::string>>& rules) {
  std::string best;
  // The longest matching folder wins, so a nested library takes precedence over a parent that is
  // also listed. The added slash keeps a folder from claiming a sibling whose name merely starts
  // the same way.
  for (const auto& [folder, uses] : rules)
    if (relative.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
  if (!best.empty()) return best;
  const std::string top = relative.substr(0, relative.find('/'));
  if (kGameplay.count(top)) return "gameplay";
  if (top == "game" || top == "app" || top == "window" || top == "browser") return top;
  // The prefix keeps an unlisted path from passing as an engine part: "unknown:platform/x/y.h"
  // does not start with "platform/", which is what the table test relies on.
  return "unknown:" + relative;
}

bool Allowed(const std::string& from, const std::string& to, const std::string& header,
             const std::map<std::string, std::set<std::string>>& rules) {
  // at() throws for a folder that is not in the table, so from must come from PartOf, which
  // returns engine names taken from the keys of these same rules.
  if (from.rfind("platform/", 0) == 0) return rules.at(from).count(to) > 0;
  const bool engine = to.rfind("platform/", 0) == 0;
  if (from == "gameplay") return engine || to == "gameplay";
  if (from == "game") return engine || to == "gameplay" || to == "game";
  // The front ends see the engine, each other and the registration entry point, never a gameplay folder.
  if (from == "app" || from == "window" || from == "browser")
    return engine || to == "app" || to == "window" || header == "game/components.h";
  // Reached by unknown parts, which may include nothing.
  return false;
}

TEST(IncludeRules, TheTableNamesEveryEngineFolderOfTheTree) {
  const auto rules = EngineRules();
  ASSERT_FALSE(rules.empty());
  const fs::path platform = fs::path(CM_SOURCE_DIR) / "src" / "platform";
  for (const auto& entry : fs::recursive_directory_iterator(platform)) {
    if (!entry.is_regular_file()) continue;
    // generic_string gives forward slashes on every platform, as the table's folder names have.
    const std::string relative = fs::relative(entry.path(), fs::path(CM_SOURCE_DIR) / "src").generic_string();
    EXPECT_EQ(PartOf(relative, rules).rfind("platform/", 0), 0u) << relative << " is in no engine library";
  }
}

TEST(IncludeRules, EveryIncludeInSrcPointsAlongAnAllowedArrow) {
  const auto rules = EngineRules();
  const fs::path src = fs::path(CM_SOURCE_DIR) / "src";
  // The anchor skips commented-out includes, and angle-bracket includes do not match. The
  // backslash before the last quote is needed: without it the preceding parenthesis and the quote
  // would end the raw string early.
  const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::string> wrong;
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string relative = fs::relative(entry.path(), src).generic_string();
    const std::string from = PartOf(relative, rules);
    std::ifstream in(entry.path());
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
      ++lineNumber;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string header = m[1];
      const std::string to = PartOf(header, rules);
      ++checked;
      // Headers are resolved from src/ alone, so one written relative to the including file is
      // reported here, before the arrows are consulted.
      if (!fs::exists(src / header))
        wrong.push_back(relative + ":" + std::to_string(lineNumber) + ": " + header + " is not under src/");
      else if (!Allowed(from, to, header, rules))
        wrong.push_back(relative + ":" + std::to_string(lineNumber) + ": " + from + " may not include " +
                        header);
    }
  }
  // Guards against an empty pass, for instance if the pattern stopped matching.
  EXPECT_GT(checked, 100);
  for (const auto& w : wrong) ADD_FAILURE() << w;
}

// The checker itself: a wrong-way include must be caught, a right-way one let through.
TEST(IncludeRules, TheCheckerTellsRightFromWrong) {
  const auto rules = EngineRules();
  struct Case {
    const char* file;
    const char* header;
    bool allowed;
  } cases[] = {
      {"platform/physics/collider.cpp", "platform/core/engine.h", true},
      {"platform/core/engine.cpp", "platform/physics/physics_system.h", false},
      {"platform/physics/collider.cpp", "flow/GameManager.h", false},
      {"platform/kits/vehicles/traffic_manager.cpp", "platform/media/camera.h", true},
      {"platform/kits/vehicles/traffic_manager.cpp", "platform/kits/character/character_camera.h", false},
      {"flow/Menu.cpp", "platform/ui/ui.h", true},
      // Drawing sees the scene's shapes and canvases, never the game, and nothing below it sees drawing.
      {"platform/render/ui_pass.cpp", "platform/ui/ui_canvas.h", true},
      {"platform/render/scene_pass.cpp", "vehicles/CarComponents.h", false},
      {"platform/render/scene_pass.cpp", "platform/kits/vehicles/traffic_driver.h", false},
      {"platform/ui/ui_system.cpp", "platform/render/renderer.h", false},
      {"app/offscreen_front_end.cpp", "platform/render/renderer.h", true},
      {"app/runner.cpp", "flow/ProfileStore.h", false},
      {"app/runner.cpp", "game/components.h", true},
      {"app/main.cpp", "window/window_front_end.h", true},
      {"browser/browser_main.cpp", "window/window_front_end.h", true},
      {"browser/browser_main.cpp", "missions/CheckPointsCleared.h", false},
      {"window/window_front_end.cpp", "browser/browser_main.cpp", false},
      {"window/controls.cpp", "platform/input/virtual_input.h", true},
      {"window/window_front_end.cpp", "flow/GameManager.h", false},
      {"platform/media/audio_mixer.cpp", "window/sound_output.h", false},
  };
  // Paths are judged by their text alone, so these files need not exist.
  for (const auto& c : cases)
    EXPECT_EQ(Allowed(PartOf(c.file, rules), PartOf(c.header, rules), c.header, rules), c.allowed)
        << c.file << " -> " << c.header;
}

}  // namespace
