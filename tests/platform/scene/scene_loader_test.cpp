// Scene files: fields and references loaded through the field tables; bad data rejected whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_system.h"

namespace cm {
namespace {

// Tests the scene loader from JSON text to live objects: field values, references, number ranges,
// nesting limits, templates, and includes with their overrides. Tests without includes hand text
// and a made-up file name to loadAdditiveText, while the include tests write files and give
// loadAdditive a path. Failures are mostly tables of input and expected message fragment, run in a
// loop over one engine that must be empty after each refusal, so a leftover object shows up at
// once. The include fixture extends the loader fixture with a second component type and a
// directory of its own.
enum class Mode { Walk, Drive };

}  // namespace

// A specialization must stand in a namespace that encloses its primary template. The unnamed
// namespace does not, so it is closed above and reopened below.
template <>
struct EnumNames<Mode> {
  static const std::vector<std::pair<Mode, const char*>>& list() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::pair<Mode, const char*>> names{{Mode::Walk, "Walk"},
                                                                 {Mode::Drive, "Drive"}};
    return names;
  }
};

namespace {

// A plain record rather than a component: DescribeRecord lists its fields so that a vector of them
// can itself be a field. An entry may leave keys out, as {"wait":1} does, and errors inside it
// carry the index, as in Holder.route[0].
struct Waypoint {
  glm::vec3 at{0.0f};
  float wait = 0.0f;
  static void DescribeRecord(FieldList<Waypoint>& f) {
    f.field("at", &Waypoint::at).field("wait", &Waypoint::wait);
  }
};

// The strings passed to field are the keys used in the JSON and in the expected messages, so
// renaming one means changing both. The key "enabled" is accepted as well although it is not
// listed here.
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
  // These initial values are what a component keeps when the JSON omits a key. Later tests rely on
  // count being 1 and speed being 2 to show that no other value leaked in.
  int count = 1;
  float speed = 2.0f;
  std::string title;
  Ref<SceneObject> target;
  // Written in JSON as the id or path of an object, just like target, but it resolves to the
  // Holder on that object.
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
  // A names "b" before "b" has been read, so references can only be resolved once all the objects
  // are known. The last argument merely names the source in messages; no such file is written.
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
  // The layer is given by name in the JSON and read back as its number.
  EXPECT_EQ(a->layer(), 2);
  EXPECT_EQ(a->tag(), "Player");
  ASSERT_TRUE(h->target);
  EXPECT_EQ(h->target->name(), "B");
  ASSERT_TRUE(h->partner);
  // Only B's Holder was written as disabled, so a disabled partner proves the reference reached
  // B's component and not A's own.
  EXPECT_FALSE(h->partner->enabled());
  EXPECT_FALSE(h->target->activeSelf());
}

TEST_F(SceneLoaderTest, BadDataNamesFileObjectAndFieldAndLoadsNothing) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Expected texts are fragments, and a nested object is named by its path, as in Canvas/Panel.
  // The template case has a valid object A beside a template whose count is 1.5: template contents
  // are checked at load even though nothing spawns them, and A must not stay behind. The last case
  // is JSON that breaks off.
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
      // ADD_FAILURE records the failure and carries on, whereas FAIL would leave the test and skip
      // the remaining cases.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SceneFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    EXPECT_TRUE(engine.allObjects().empty()) << c.text;
  }
}

TEST_F(SceneLoaderTest, NumbersTheirFieldCannotHoldAreErrorsNamingFileObjectAndField) {
  struct Case {
    const char* object;  // one object entry
    const char* expected;
  };
  // The values sit just past a limit or far beyond it. The largest float is about 3.403e38, so
  // 3.5e38 is too big while 3.4e38 fits. An int ends at 2147483647 and -2147483648, so the first
  // two integers miss by one. 4294967296 is 2^32, which would become 0 if cut to 32 bits and pass
  // for a real layer. Numbers written with an exponent, such as 3e9, are reported as "number" and
  // the others as "integer".
  const Case cases[] = {
      {R"({"name":"A","components":[{"type":"Holder","speed":1e300}]})",
       "big.json: object \"A\": Holder.speed: number 1e+300 is out of range for a float"},
      {R"({"name":"A","components":[{"type":"Holder","speed":-1e39}]})",
       "Holder.speed: number -1e+39 is out"},
      {R"({"name":"A","components":[{"type":"Holder","speed":3.5e38}]})",
       "Holder.speed: number 3.5e+38 is out"},
      {R"({"name":"A","components":[{"type":"Holder","route":[{"at":[0,1e300,0]}]}]})",
       "object \"A\": Holder.route[0]: .at[1]: number 1e+300 is out of range for a float"},
      {R"({"name":"A","components":[{"type":"Holder","route":[{"wait":-1e300}]}]})",
       "Holder.route[0]: .wait: number -1e+300 is out"},
      {R"({"name":"A","position":[1e300,0,0]})", "big.json: object \"A\": position[0]: number 1e+300 is out"},
      {R"({"name":"A","position":[0,0,-1e300]})", "object \"A\": position[2]: number -1e+300 is out"},
      {R"({"name":"A","rotation":[0,1e39,0]})", "object \"A\": rotation[1]: number 1e+39 is out"},
      {R"({"name":"A","scale":[1,1,1e300]})", "object \"A\": scale[2]: number 1e+300 is out"},
      {R"({"name":"A","components":[{"type":"Holder","count":2147483648}]})",
       "object \"A\": Holder.count: integer 2147483648 is out of range for an int"},
      {R"({"name":"A","components":[{"type":"Holder","count":-2147483649}]})",
       "Holder.count: integer -2147483649 is out of range for an int"},
      {R"({"name":"A","components":[{"type":"Holder","count":18446744073709551615}]})",
       "Holder.count: integer 18446744073709551615 is out"},
      {R"({"name":"A","components":[{"type":"Holder","count":1e300}]})",
       "Holder.count: number 1e+300 is out of range for an int"},
      {R"({"name":"A","components":[{"type":"Holder","count":3e9}]})",
       "Holder.count: number 3000000000 is out"},
      {R"({"name":"A","layer":4294967296})", "object \"A\": layer: integer 4294967296 is out"},
  };
  for (const auto& c : cases) {
    try {
      // Each case holds a single object entry, so the surrounding scene is added here.
      SceneSystem::Of(engine).loadAdditiveText(std::string(R"({"objects":[)") + c.object + "]}", "big.json");
      ADD_FAILURE() << "accepted: " << c.object;
    } catch (const SceneFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    EXPECT_TRUE(engine.allObjects().empty()) << c.object;
  }
  // The edges of each range still load.
  SceneSystem::Of(engine).loadAdditiveText(R"({"objects":[{"name":"Edge","position":[3.4e38,-3.4e38,0],
    "components":[{"type":"Holder","count":-2147483648,"speed":-3.4e38}]},
    {"name":"Whole","components":[{"type":"Holder","count":-2147483648.0}]}]})",
                                           "edge.json");
  auto* edge = engine.find("Edge");
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->getComponent<Holder>()->count, std::numeric_limits<int>::min());
  EXPECT_FLOAT_EQ(edge->getComponent<Holder>()->speed, -3.4e38f);
  // A whole value written with a decimal point is accepted for an int, unlike the 1.5 refused in
  // the earlier table.
  EXPECT_EQ(engine.find("Whole")->getComponent<Holder>()->count, std::numeric_limits<int>::min());
}

TEST_F(SceneLoaderTest, DeepNestingIsRefusedWithoutCrashing) {
  // One level per bracket: a reader that recursed for each of them without a bound could exhaust
  // the stack, so the refusal has to arrive as an exception.
  std::string deep(100000, '[');
  EXPECT_THROW(SceneSystem::Of(engine).loadAdditiveText(R"({"objects":)" + deep, "deep.json"),
               SceneFileError);
}

// Uses no fixture because ParseSceneFile needs no engine: it only turns files into data. The test
// therefore makes and removes its own directory.
TEST(SceneLimits, EveryLimitTheCallerPassesIsHonoured) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("cm_scene_limits_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // This text is 26 bytes long, which is what the 20-byte bound below trips over.
  std::ofstream(dir / "root.json") << R"({"include":["child.json"]})";
  // Object depth 2 (A/B/C), JSON depth 7.
  std::ofstream(dir / "child.json")
      << R"({"objects":[{"name":"A","children":[{"name":"B","children":[{"name":"C"}]}]}]})";
  const std::string root = (dir / "root.json").string();
  // With the default limits the files parse, so each failure below comes from the limit that was
  // lowered. The one object is A, which root.json gets from child.json.
  ASSERT_EQ(ParseSceneFile(root).objects.size(), 1u);

  struct Case {
    const char* what;
    SceneLimits limits;
    const char* says;
  };
  // Each case lowers one limit and leaves the rest at their defaults. Depth counts from zero for
  // objects and includes: A is at 0, B at 1 and C at 2, so a bound of 1 refuses C, and an include
  // bound of 0 refuses the first include. JSON depth counts every brace and bracket, which makes 7
  // for child.json.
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
  // The quaternion's arguments are w, x, y, z, so this is no rotation at all.
  SceneObject* first = engine.instantiate(spawner->spawn, glm::vec3(5, 0, 0), glm::quat(1, 0, 0, 0));
  ASSERT_NE(first, nullptr);
  // Changed before the second copy is made: if copies shared state with the template, the second
  // would show 99 instead of the 3 in the file.
  first->getComponent<Holder>()->count = 99;
  SceneObject* second = engine.instantiate(spawner->spawn);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getComponent<Holder>()->count, 3);
  EXPECT_FLOAT_EQ(first->position().x, 5.0f);
  // "wheel" is an id inside the template, and each copy has to turn it into its own Wheel, not the
  // template's or the other copy's.
  EXPECT_EQ(first->getComponent<Holder>()->target.get(), first->findChild("Wheel"));
  EXPECT_EQ(second->getComponent<Holder>()->target.get(), second->findChild("Wheel"));
  // An empty template reference yields null and is not an error.
  EXPECT_FALSE(engine.instantiate(TemplateRef()));
}

// A second component type, so that an object can carry two different ones and an override has to
// pick the right one by type.
class Other : public Component {
 public:
  static void Describe(TypeBuilder<Other>& t) { t.field("size", &Other::size); }
  float size = 1.0f;
};

// Scene files on disk, for includes that resolve against the including file.
struct SceneIncludeTest : SceneLoaderTest {
  void SetUp() override {
    // This override replaces the base version, so it must call it; otherwise this fixture would
    // not register Holder.
    SceneLoaderTest::SetUp();
    ComponentRegistry::Global().add<Other>("Other");
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Opening the stream truncates an existing file, which lets a test write main.json again for its
  // next step.
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("cm_scene_include_" + std::to_string(::getpid()));
};

// Two objects with a component each; "P" refers to its child, and takes its title from a define.
constexpr const char* part = R"({"objects":[
  {"name":"P","components":[{"type":"Holder","count":2,"title":{"$use":"label"},"target":"P/Q"},
                            {"type":"Other","size":3}],
   "children":[{"name":"Q","components":[{"type":"Holder","count":4}]}]},
  {"name":"R"}],
  "defines":{"label":"from part"}})";

TEST_F(SceneIncludeTest, PlacesAFileWhereItsEntryStandsAndAppliesOverrides) {
  write("part.json", part);
  // A middle layer: it sets P's count to 5 and Q's speed to 7 over part.json, and main.json then
  // places an override on top of it.
  write("outer.json", R"({"objects":[{"include":"part.json","overrides":[
    {"path":"P","component":"Holder","field":"count","value":5},
    {"path":"P/Q","component":"Holder","field":"speed","value":7}]}]})");
  // Everything here is valid except the last override, which addresses a Holder that R lacks. That
  // one entry must stop the whole load.
  write("main.json", R"({"objects":[
    {"id":"a","name":"A"},
    {"include":"outer.json","overrides":[
      {"path":"P","component":"Holder","field":"count","value":9},
      {"path":"P","component":"Holder","field":"partner","value":"B/P/Q"},
      {"path":"P","component":"Other","replace":{"type":"Holder","title":"replaced","target":"a"}}]},
    {"name":"B","children":[{"name":"First"},{"include":"part.json","overrides":[
      {"path":"R","component":"Holder","field":"count","value":1}]}]}],
    "defines":{"label":"from main"}})");
  try {
    SceneSystem::Of(engine).loadAdditive(path("main.json"));
    FAIL() << "an override of a component R does not have was accepted";
  } catch (const SceneFileError& e) {
    // The message gives the path as the override wrote it, "R", and the object's full path in the
    // scene, "B/R".
    EXPECT_NE(std::string(e.what()).find("main.json: override \"R\": no component Holder on \"B/R\""),
              std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(engine.allObjects().empty());

  // The same scene with the faulty override replaced by two valid ones on P/Q.
  write("main.json", R"({"objects":[
    {"id":"a","name":"A"},
    {"include":"outer.json","overrides":[
      {"path":"P","component":"Holder","field":"count","value":9},
      {"path":"P","component":"Holder","field":"partner","value":"B/P/Q"},
      {"path":"P","component":"Other","replace":{"type":"Holder","title":"replaced","target":"a"}}]},
    {"name":"B","children":[{"name":"First"},{"include":"part.json","overrides":[
      {"path":"P/Q","component":"Holder","field":"enabled","value":false},
      {"path":"P/Q","component":"Holder","field":"route","value":[{"wait":1}]}]}]}],
    "defines":{"label":"from main"}})");
  auto roots = SceneSystem::Of(engine).loadAdditive(path("main.json"));
  // The include entry is replaced by the two objects of the file, P and R, at its own position
  // between A and B.
  ASSERT_EQ(roots.size(), 4u);
  EXPECT_EQ(roots[0]->name(), "A");
  EXPECT_EQ(roots[1]->name(), "P");
  EXPECT_EQ(roots[2]->name(), "R");
  EXPECT_EQ(roots[3]->name(), "B");
  SceneObject* b = roots[3];
  ASSERT_EQ(b->children().size(), 3u);
  EXPECT_EQ(b->children()[0]->name(), "First");
  EXPECT_EQ(b->children()[1]->path(), "B/P");
  EXPECT_EQ(b->children()[2]->path(), "B/R");

  // At the top: the outermost override wins, inner ones still apply, references reach the whole scene.
  SceneObject* p = roots[1];
  ASSERT_EQ(p->components().size(), 2u);
  auto* holder = dynamic_cast<Holder*>(p->components()[0].get());
  ASSERT_TRUE(holder);
  // Three layers set this value: 2 in part.json, 5 in outer.json and 9 in main.json.
  EXPECT_EQ(holder->count, 9);
  // part.json defines "label" too, but the define of the including file takes precedence.
  EXPECT_EQ(holder->title, "from main");
  EXPECT_EQ(holder->target.get(), p->findChild("Q"));
  // This reference is a path from the top of the scene, and it reaches into the other placement of
  // part.json, which comes later in the list.
  EXPECT_EQ(holder->partner.get(), b->findChild("P/Q")->getComponent<Holder>());
  EXPECT_FLOAT_EQ(p->findChild("Q")->getComponent<Holder>()->speed, 7.0f);
  EXPECT_EQ(p->findChild("Q")->getComponent<Holder>()->count, 4);
  // The replacement sits in the replaced component's slot with only its own values.
  auto* replaced = dynamic_cast<Holder*>(p->components()[1].get());
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->title, "replaced");
  // The default, not the 9 that main.json sets on P's Holder: that override went to the component
  // in the first slot.
  EXPECT_EQ(replaced->count, 1);
  EXPECT_EQ(replaced->target.get(), roots[0]);
  EXPECT_EQ(p->getComponent<Other>(), nullptr);

  // Under a parent: a copy of its own, with its own overrides and none of the other placement's.
  SceneObject* placed = b->children()[1];
  EXPECT_EQ(placed->getComponent<Holder>()->count, 2);
  // part.json writes "P/Q", yet here Q's full path is B/P/Q. A reference written inside a part
  // follows that part to wherever it is placed.
  EXPECT_EQ(placed->getComponent<Holder>()->target.get(), placed->findChild("Q"));
  ASSERT_TRUE(placed->getComponent<Other>());
  EXPECT_FLOAT_EQ(placed->getComponent<Other>()->size, 3.0f);
  ASSERT_EQ(placed->findChild("Q")->getComponent<Holder>()->route.size(), 1u);
  EXPECT_FLOAT_EQ(placed->findChild("Q")->getComponent<Holder>()->route[0].wait, 1.0f);
  // The default speed: the 7 from outer.json belongs to the other placement.
  EXPECT_FLOAT_EQ(placed->findChild("Q")->getComponent<Holder>()->speed, 2.0f);
  EXPECT_FALSE(placed->findChild("Q")->getComponent<Holder>()->enabled());
  EXPECT_TRUE(p->findChild("Q")->getComponent<Holder>()->enabled());
}

TEST_F(SceneIncludeTest, AddedComponentJoinsOnePlacementAfterItsOwnAndReadsReferences) {
  write("part.json", part);
  // Both added components come from overrides. The Holder refers to Level/Marker, an object that
  // main.json declares only after the include entry, and to Q inside the part.
  write("main.json", R"({"objects":[
    {"include":"part.json","overrides":[
      {"path":"P/Q","add":{"type":"Other","size":8}},
      {"path":"P","add":{"type":"Holder","count":6,"target":"Level/Marker","partner":"P/Q"}}]},
    {"name":"Level","children":[{"name":"Marker"}]},
    {"name":"B","children":[{"include":"part.json"}]}]})");
  auto roots = SceneSystem::Of(engine).loadAdditive(path("main.json"));
  ASSERT_EQ(roots.size(), 4u);
  SceneObject* p = roots[0];
  // P brings a Holder and an Other, so the added Holder lands at index 2. The components are read
  // by index because P now has two Holders.
  ASSERT_EQ(p->components().size(), 3u);
  EXPECT_EQ(dynamic_cast<Holder*>(p->components()[0].get())->count, 2);
  auto* added = dynamic_cast<Holder*>(p->components()[2].get());
  ASSERT_TRUE(added);
  EXPECT_EQ(added->count, 6);
  EXPECT_EQ(added->target.get(), roots[2]->findChild("Marker"));
  EXPECT_EQ(added->partner.get(), p->findChild("Q")->getComponent<Holder>());
  ASSERT_EQ(p->findChild("Q")->components().size(), 2u);
  EXPECT_FLOAT_EQ(p->findChild("Q")->getComponent<Other>()->size, 8.0f);
  // The other placement of the same file gets none of it.
  SceneObject* other = roots[3]->findChild("P");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->components().size(), 2u);
  EXPECT_EQ(other->findChild("Q")->getComponent<Other>(), nullptr);
}

TEST_F(SceneIncludeTest, APartPlacedUnderNamesOfItsOwnTakesOverridesByThatName) {
  // The file has a single top-level object, which "name" in an include entry requires; a later
  // case shows it refused for part.json, which has two.
  write("tile.json", R"({"objects":[{"name":"Tile","components":[{"type":"Holder","count":1}],
    "children":[{"name":"Label","components":[{"type":"Holder","count":2}]}]}]})");
  // An override's path starts at the placed object, as in Second/Label, while the reference it
  // sets is a full scene path, Row/First/Label.
  write("main.json", R"({"objects":[{"name":"Row","children":[
    {"include":"tile.json","name":"First"},
    {"include":"tile.json","name":"Second","overrides":[
      {"path":"Second","component":"Holder","field":"count","value":5},
      {"path":"Second/Label","component":"Holder","field":"target","value":"Row/First/Label"}]}]}]})");
  auto roots = SceneSystem::Of(engine).loadAdditive(path("main.json"));
  ASSERT_EQ(roots.size(), 1u);
  SceneObject* first = roots[0]->findChild("First");
  SceneObject* second = roots[0]->findChild("Second");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->getComponent<Holder>()->count, 1);
  EXPECT_EQ(second->getComponent<Holder>()->count, 5);
  EXPECT_EQ(second->findChild("Label")->getComponent<Holder>()->target.get(), first->findChild("Label"));
  EXPECT_EQ(roots[0]->findChild("Tile"), nullptr) << "the part's own name is gone";

  // Paths start at the new name, not the part's own.
  write("main.json", R"({"objects":[{"include":"tile.json","name":"First","overrides":[
      {"path":"Tile","component":"Holder","field":"count","value":5}]}]})");
  // The object is called First once placed, so the path "Tile" matches nothing.
  EXPECT_THROW(SceneSystem::Of(engine).loadAdditive(path("main.json")), SceneFileError);
}

TEST_F(SceneIncludeTest, BadIncludesAndOverridesNameFileObjectAndFieldAndLoadNothing) {
  write("part.json", part);
  // Two top-level objects with the same name make the override path "T" ambiguous, which must be
  // an error rather than a pick of the first.
  write("twice.json", R"({"objects":[{"name":"T"},{"name":"T"}]})");
  write("loop.json", R"({"objects":[{"include":"loop.json"}]})");
  struct Case {
    const char* overrides;  // placed after {"include":"part.json", in main.json's objects
    const char* expected;
  };
  // Errors name main.json, where the override is written, and not part.json, where the object
  // comes from. A mistake in a field or value is reported against the override, but an unknown
  // field inside a replacing or added component is reported against the object: compare override
  // "P/Q": Holder.cont with object "P": Holder.cont.
  const Case cases[] = {
      {R"("overrides":[{"path":"Nope","component":"Holder","field":"count","value":1}]})",
       "main.json: override \"Nope\": no object \"Nope\" in "},
      {R"("overrides":[{"path":"P/Nope","component":"Holder","field":"count","value":1}]})",
       "main.json: override \"P/Nope\": no object \"P/Nope\""},
      {R"("overrides":[{"path":"R","component":"Holder","field":"count","value":1}]})",
       "main.json: override \"R\": no component Holder on \"R\""},
      {R"("overrides":[{"path":"P/Q","component":"Holder","field":"cont","value":1}]})",
       "main.json: override \"P/Q\": Holder.cont: unknown field"},
      {R"("overrides":[{"path":"P","component":"Holder","field":"count","value":"three"}]})",
       "main.json: override \"P\": Holder.count: expected an int, got a string"},
      {R"("overrides":[{"path":"P","component":"Holder","field":"route","value":[{"at":[1]}]}]})",
       "main.json: override \"P\": Holder.route[0]: .at: expected a list of 3 numbers"},
      {R"("overrides":[{"path":"P","component":"Holder","field":"target","value":"ghost"}]})",
       "main.json: override \"P\": Holder.target: no object with id or path \"ghost\""},
      {R"("overrides":[{"path":"P","component":"Other","replace":{"type":"Othr"}}]})",
       "main.json: override \"P\": replace: unknown component type \"Othr\""},
      {R"("overrides":[{"path":"P","component":"Other","replace":{"type":"Holder","cont":1}}]})",
       "main.json: object \"P\": Holder.cont: unknown field"},
      {R"("overrides":[{"path":"P","component":"Holder","field":"count","value":1,"replace":{}}]})",
       "main.json: override \"P\": needs either \"field\" and \"value\" or \"replace\""},
      {R"("overrides":[{"path":"P","component":"Holder","field":"count"}]})",
       "main.json: override \"P\": needs a string \"field\" and a \"value\""},
      {R"("overrides":[{"path":"P","field":"count","value":1}]})",
       "main.json: override \"P\": needs the type of a component"},
      {R"("overrides":[{"path":"P","component":"Holder","feld":"count","value":1}]})",
       "main.json: override \"P\": unknown key \"feld\""},
      {R"("overrides":[{"path":"P","add":{"type":"Othr"}}]})",
       "main.json: override \"P\": add: unknown component type \"Othr\""},
      {R"("overrides":[{"path":"P","add":{"type":"Holder","cont":1}}]})",
       "main.json: object \"P\": Holder.cont: unknown field"},
      {R"("overrides":[{"path":"P","component":"Holder","add":{"type":"Other"}}]})",
       "main.json: override \"P\": \"add\" takes a component and nothing else beside the path"},
      {R"("overrides":[{"path":"P","add":[]}]})",
       "main.json: override \"P\": \"add\" takes a component and nothing else beside the path"},
      {R"("overrides":{}})", "main.json: include entry: \"overrides\" must be a list"},
      {R"("nam":"P"})", "main.json: include entry: unknown key \"nam\""},
      {R"("name":"P"})", "main.json: include entry: \"name\" renames the one object of a file, and "},
      {R"("name":3})", "main.json: include entry: \"name\" must be a name"},
  };
  // Rewrites main.json and loads it, expecting a refusal that contains the given fragment and
  // leaves the engine empty.
  auto check = [&](const std::string& text, const std::string& expected) {
    write("main.json", text);
    try {
      SceneSystem::Of(engine).loadAdditive(path("main.json"));
      ADD_FAILURE() << "accepted: " << text;
    } catch (const SceneFileError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
    EXPECT_TRUE(engine.allObjects().empty()) << text;
  };
  // Each fragment closes the include entry itself: "nam":"P"} completes
  // {"include":"part.json","nam":"P"}. The valid object A in front would remain in the engine if a
  // load were only partly undone.
  for (const auto& c : cases)
    check(std::string(R"({"objects":[{"name":"A"},{"include":"part.json",)") + c.overrides + "]}",
          c.expected);
  // The same checks hold under a parent.
  check(R"({"objects":[{"name":"A","children":[{"include":"part.json","overrides":[
         {"path":"P","component":"Holder","field":"count","value":"three"}]}]}]})",
        "main.json: override \"P\": Holder.count: expected an int, got a string");
  // Under a parent the path in the override still starts at P, while the message spells out the
  // full path from A.
  check(R"({"objects":[{"name":"A","children":[{"include":"part.json","overrides":[
         {"path":"P/Q/Z","component":"Holder","field":"count","value":1}]}]}]})",
        "main.json: override \"P/Q/Z\": no object \"A/P/Q/Z\"");
  check(R"({"objects":[{"include":"twice.json","overrides":[
         {"path":"T","component":"Holder","field":"count","value":1}]}]})",
        "main.json: override \"T\": more than one object \"T\" in ");
  // Here the message names the included file that could not be opened, not main.json, which asked
  // for it.
  check(R"({"objects":[{"include":"missing.json"}]})", "missing.json: cannot open the file");
  check(R"({"objects":[{"include":"loop.json"}]})", "loop.json: includes itself through ");
  check(R"({"objects":[{"include":3}]})", "main.json: include entry: \"include\" must name a file");
  // Includes are refused within templates, even further down among a template's children.
  check(
      R"({"objects":[{"name":"A"}],"templates":[{"id":"t","name":"T","children":[{"include":"part.json"}]}]})",
      "object \"T\": an include is not allowed here");
  check(R"({"generatedBy":7,"objects":[]})", "main.json: \"generatedBy\" must name the generator");
}

}  // namespace
}  // namespace cm
