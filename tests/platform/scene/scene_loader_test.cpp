// Scene files: fields and references loaded through the field tables; bad data rejected whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_system.h"

namespace cm {
namespace {

enum class Mode { Walk, Drive };

}  // namespace

template <>
struct EnumNames<Mode> {
  static const std::vector<std::pair<Mode, const char*>>& list() {
    static const std::vector<std::pair<Mode, const char*>> names{{Mode::Walk, "Walk"},
                                                                 {Mode::Drive, "Drive"}};
    return names;
  }
};

namespace {

struct Waypoint {
  glm::vec3 at{0.0f};
  float wait = 0.0f;
  static void DescribeRecord(FieldList<Waypoint>& f) {
    f.field("at", &Waypoint::at).field("wait", &Waypoint::wait);
  }
};

class Holder : public Component {
 public:
  static void Describe(TypeBuilder<Holder>& t) {
    t.field("count", &Holder::count)
        .field("speed", &Holder::speed)
        .field("title", &Holder::title)
        .field("target", &Holder::target)
        .field("partner", &Holder::partner)
        .field("spawn", &Holder::spawn)
        .field("mode", &Holder::mode)
        .field("route", &Holder::route);
  }
  int count = 1;
  float speed = 2.0f;
  std::string title;
  Ref<SceneObject> target;
  Ref<Holder> partner;
  TemplateRef spawn;
  Mode mode = Mode::Walk;
  std::vector<Waypoint> route;
};

struct SceneLoaderTest : ::testing::Test {
  void SetUp() override { ComponentRegistry::Global().add<Holder>("Holder"); }
  Engine engine;
};

TEST_F(SceneLoaderTest, LoadsFieldsReferencesAndForwardReferences) {
  SceneSystem::Of(engine).loadAdditiveText(R"({"objects":[
    {"id":"a","name":"A","tag":"Player","layer":"Ignore Raycast","position":[1,2,3],
     "components":[{"type":"Holder","count":7,"speed":0.5,"title":"城市","target":"b","partner":"b",
                    "mode":"Drive","route":[{"at":[1,0,0],"wait":2}]}]},
    {"id":"b","name":"B","active":false,"components":[{"type":"Holder","enabled":false}],
     "children":[{"name":"Inner"}]}]})",
                                           "inline.json");
  auto* a = engine.find("A");
  ASSERT_NE(a, nullptr);
  auto* h = a->getComponent<Holder>();
  EXPECT_EQ(h->count, 7);
  EXPECT_FLOAT_EQ(h->speed, 0.5f);
  EXPECT_EQ(h->title, "城市");
  EXPECT_EQ(h->mode, Mode::Drive);
  ASSERT_EQ(h->route.size(), 1u);
  EXPECT_FLOAT_EQ(h->route[0].wait, 2.0f);
  EXPECT_EQ(a->layer(), 2);
  EXPECT_EQ(a->tag(), "Player");
  ASSERT_TRUE(h->target);
  EXPECT_EQ(h->target->name(), "B");
  ASSERT_TRUE(h->partner);
  EXPECT_FALSE(h->partner->enabled());
  EXPECT_FALSE(h->target->activeSelf());
}

TEST_F(SceneLoaderTest, BadDataNamesFileObjectAndFieldAndLoadsNothing) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"objects":[{"name":"Canvas","children":[{"name":"Panel","components":[{"type":"Holder","cont":1}]}]}]})",
       "bad.json: object \"Canvas/Panel\": Holder.cont: unknown field"},
      {R"({"objects":[{"name":"A","components":[{"type":"Holdr"}]}]})", "unknown component type \"Holdr\""},
      {R"({"objects":[{"name":"A","components":[{"type":"Holder","count":"three"}]}]})",
       "object \"A\": Holder.count: expected an int, got a string"},
      {R"({"objects":[{"name":"A","components":[{"type":"Holder","target":"ghost"}]}]})",
       "Holder.target: no object with id or path \"ghost\""},
      {R"({"objects":[{"name":"A","components":[{"type":"Holder","mode":"Fly"}]}]})",
       "Holder.mode: unknown value"},
      {R"({"objects":[{"name":"A","components":[{"type":"Holder","route":[{"at":[1,0]}]}]}]})",
       "Holder.route[0]: .at: expected a list of 3 numbers"},
      {R"({"objects":[{"name":"A","colour":"red"}]})", "object \"A\": unknown key \"colour\""},
      {R"({"objects":[{"name":"A","components":[{"type":"Holder","spawn":"nope"}]}]})",
       "no template with id"},
      {R"({"objects":[{"name":"A"}], "templates":[{"id":"t","name":"T","components":[{"type":"Holder","count":1.5}]}]})",
       "object \"T\": Holder.count"},
      {R"({"objects":[)", "bad.json: not valid JSON"},
  };
  for (const auto& c : cases) {
    try {
      SceneSystem::Of(engine).loadAdditiveText(c.text, "bad.json");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SceneFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    EXPECT_TRUE(engine.allObjects().empty()) << c.text;
  }
}

TEST_F(SceneLoaderTest, DeepNestingIsRefusedWithoutCrashing) {
  std::string deep(100000, '[');
  EXPECT_THROW(SceneSystem::Of(engine).loadAdditiveText(R"({"objects":)" + deep, "deep.json"),
               SceneFileError);
}

TEST(SceneLimits, EveryLimitTheCallerPassesIsHonoured) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("cm_scene_limits_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "root.json") << R"({"include":["child.json"]})";
  // Object depth 2 (A/B/C), JSON depth 7.
  std::ofstream(dir / "child.json")
      << R"({"objects":[{"name":"A","children":[{"name":"B","children":[{"name":"C"}]}]}]})";
  const std::string root = (dir / "root.json").string();
  ASSERT_EQ(ParseSceneFile(root).objects.size(), 1u);

  struct Case {
    const char* what;
    SceneLimits limits;
    const char* says;
  };
  const Case cases[] = {
      {"file bytes", {.maxFileBytes = 20}, "root.json: larger than the bound of 20 bytes"},
      {"include depth", {.maxIncludeDepth = 0}, "child.json: includes nested too deep"},
      {"object depth", {.maxObjectDepth = 1}, "child.json: object \"A/B/C\": nested too deep"},
      {"JSON depth", {.maxJsonDepth = 6}, "child.json: JSON nests deeper than 6 levels"},
  };
  for (const auto& c : cases) {
    try {
      (void)ParseSceneFile(root, c.limits);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const SceneFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << " gave: " << e.what();
    }
  }
  // At the bound is still inside it.
  EXPECT_EQ(ParseSceneFile(root, {.maxObjectDepth = 2, .maxJsonDepth = 7}).objects.size(), 1u);
  fs::remove_all(dir);
}

TEST_F(SceneLoaderTest, TemplateCopiesAreFreshAndInnerReferencesPointIntoTheCopy) {
  SceneSystem::Of(engine).loadAdditiveText(
      R"({"objects":[{"name":"Spawner","components":[{"type":"Holder","spawn":"car"}]}],
    "templates":[{"id":"car","name":"Car","components":[{"type":"Holder","count":3,"target":"wheel"}],
                  "children":[{"id":"wheel","name":"Wheel"}]}]})",
      "tpl.json");
  auto* spawner = engine.find("Spawner")->getComponent<Holder>();
  SceneObject* first = engine.instantiate(spawner->spawn, glm::vec3(5, 0, 0), glm::quat(1, 0, 0, 0));
  ASSERT_NE(first, nullptr);
  first->getComponent<Holder>()->count = 99;
  SceneObject* second = engine.instantiate(spawner->spawn);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getComponent<Holder>()->count, 3);
  EXPECT_FLOAT_EQ(first->position().x, 5.0f);
  EXPECT_EQ(first->getComponent<Holder>()->target.get(), first->findChild("Wheel"));
  EXPECT_EQ(second->getComponent<Holder>()->target.get(), second->findChild("Wheel"));
  EXPECT_FALSE(engine.instantiate(TemplateRef()));
}

}  // namespace
}  // namespace cm
