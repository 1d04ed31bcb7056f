// The resolved scene: what the loader builds, written out whole, the same for two ways of writing it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/scene/resolved_scene.h"
#include "platform/scene/scene_loader.h"

namespace cm {
namespace {

// Checks that ResolvedScene returns the same JSON for a scene written in one file as for one put
// together from includes, defines and overrides, and that a bad file makes it throw. Each test
// writes its JSON into the fixture's directory, passes the path to ResolvedScene and looks at the
// returned value or the exception's message. The probe component offers a number, a string, an
// object reference and a template reference as fields. Its awake hook adds to this counter, which
// SetUp resets, so a test can tell whether resolving a scene ran any hook.
int awakes = 0;

class ResolvedProbe : public Component {
 public:
  static void Describe(TypeBuilder<ResolvedProbe>& t) {
    t.field("count", &ResolvedProbe::count)
        .field("title", &ResolvedProbe::title)
        .field("target", &ResolvedProbe::target)
        .field("spawn", &ResolvedProbe::spawn);
  }
  void awake() override { ++awakes; }
  int count = 1;
  std::string title;
  Ref<SceneObject> target;
  TemplateRef spawn;
};

struct ResolvedSceneTest : ::testing::Test {
  void SetUp() override {
    // The name given here is the one the JSON uses as "type". The registry is global, so tests
    // sharing a process register the same type again before each run.
    ComponentRegistry::Global().add<ResolvedProbe>("ResolvedProbe");
    std::filesystem::create_directories(dir);
    awakes = 0;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string& name, const std::string& text) const {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to the loader.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  Engine engine;
  // The process id keeps test processes running at the same time out of each other's directories.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("cm_resolved_scene_" + std::to_string(::getpid()));
};

TEST_F(ResolvedSceneTest, OneSceneWrittenInOneFileOrFromPartsResolvesToTheSameText) {
  const std::string whole = write("whole.json", R"({"objects": [
    {"name": "Door", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "ResolvedProbe", "count": 5, "title": "oak", "target": "Door/Hinge", "spawn": "crate"}],
     "children": [{"name": "Hinge", "active": false, "components": [{"type": "ResolvedProbe", "enabled": false}]}]}],
    "templates": [{"id": "crate", "name": "Crate", "components": [{"type": "ResolvedProbe", "title": "oak"}]}]})");
  // Differs from the whole scene in three ways: count is missing, Hinge's component is enabled,
  // and the title uses a define that only crates.json supplies. The overrides in parts.json settle
  // the first two.
  write("door.json", R"({"objects": [
    {"name": "Door", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "ResolvedProbe", "title": {"$use": "wood"}, "target": "Door/Hinge", "spawn": "crate"}],
     "children": [{"name": "Hinge", "active": false, "components": [{"type": "ResolvedProbe"}]}]}]})");
  write("crates.json", R"({"templates": [{"id": "crate", "name": "Crate",
                                          "components": [{"type": "ResolvedProbe", "title": {"$use": "wood"}}]}],
                          "defines": {"wood": "oak"}})");
  const std::string parts = write("parts.json", R"({"include": ["crates.json"], "objects": [
    {"include": "door.json", "overrides": [
      {"path": "Door", "component": "ResolvedProbe", "field": "count", "value": 5},
      {"path": "Door/Hinge", "component": "ResolvedProbe", "field": "enabled", "value": false}]}]})");
  const nlohmann::json fromWhole = ResolvedScene(engine, whole);
  // Comparing dumped text is stricter than comparing JSON values, where the integer 1 equals 1.0
  // although they print differently.
  EXPECT_EQ(fromWhole.dump(2), ResolvedScene(engine, parts).dump(2));

  const auto& door = fromWhole["objects"][0];
  EXPECT_EQ(door["name"], "Door");
  EXPECT_EQ(door["tag"], "Player");
  EXPECT_EQ(door["position"], nlohmann::json::array({1.0, 2.0, 3.0}));
  EXPECT_NEAR(door["rotation"][1].get<double>(), 90.0, 1e-4);
  EXPECT_EQ(door["components"][0]["fields"],
            (nlohmann::json{{"count", 5}, {"title", "oak"}, {"target", "Door/Hinge"}, {"spawn", "crate"}}));
  EXPECT_EQ(door["children"][0]["active"], false);
  EXPECT_EQ(door["children"][0]["components"][0]["enabled"], false);
  EXPECT_EQ(door["children"][0]["components"][0]["fields"]["count"], 1) << "defaults are listed too";
  // Templates are a list in the file but are looked up by id in the result.
  EXPECT_EQ(fromWhole["templates"]["crate"]["components"][0]["fields"]["title"], "oak");
  // Built and thrown away: no hook ran, nothing stayed.
  EXPECT_EQ(awakes, 0);
  EXPECT_TRUE(engine.allObjects().empty());
  // Resolving again must give the same text, so the first pass may leave nothing behind that
  // changes the second.
  EXPECT_EQ(ResolvedScene(engine, whole).dump(2), fromWhole.dump(2));
}

TEST_F(ResolvedSceneTest, ABadFileFailsAsItsLoadWouldNamingFileObjectAndField) {
  const std::string bad = write("bad.json", R"({"objects": [
    {"name": "Door", "components": [{"type": "ResolvedProbe", "cuont": 5}]}]})");
  try {
    static_cast<void>(ResolvedScene(engine, bad));
    FAIL() << "an unknown field was accepted";
  } catch (const SceneFileError& e) {
    // Searching for a fragment leaves room for the temporary directory in front of the file name.
    EXPECT_NE(std::string(e.what()).find("bad.json: object \"Door\": ResolvedProbe.cuont: unknown field"),
              std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(engine.allObjects().empty());
}

}  // namespace
}  // namespace cm
