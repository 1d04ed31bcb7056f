// Pooled template copies: a removal parks the copy, the next copy is that one again, and to everything
// else it is a new object.
#include <gtest/gtest.h>

#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_system.h"
#include "support/alloc_counter.h"
#include "support/harness.h"

namespace cm {
namespace {

// Exercises pooled template copies through SceneSystem: a copy is taken with instantiatePooled,
// removed with Engine::destroy and parked once a frame has run, after which the next take returns
// the same memory. Shot counts its lifecycle callbacks so a test can tell a first life from a
// second, while Nest carries fields that one life changes and a reuse must put back. The fixture
// loads a scene whose Gun, Nest and Coop objects hold the template references that the tests spawn
// from. Two tests measure allocations instead, after warm-up rounds.
class Shot : public Component {
 public:
  static void Describe(TypeBuilder<Shot>& t) {
    t.field("spawn", &Shot::spawn).operation("Fire", &Shot::Fire);
  }
  // Asks for update ticks, which the updates counter needs to show that a parked copy stands still
  // and a reused one moves again.
  Shot() { wantTicks(TickUpdate); }
  TemplateRef spawn;
  // Not described as fields and not reset by this class, so with the default reuse they add up
  // over a copy's lives: awakes is 1 after the first take and 2 after the second.
  int awakes = 0, enables = 0, starts = 0, updates = 0, disables = 0, destroys = 0, fired = 0;
  void awake() override { ++awakes; }
  void onEnable() override { ++enables; }
  void start() override { ++starts; }
  void update() override { ++updates; }
  void onDisable() override { ++disables; }
  void onDestroy() override { ++destroys; }
  void Fire() { ++fired; }
};

// Fields a copy changes in its life: a handle to its own child, a list from the template, a counter
// the template leaves to the class.
class Nest : public Component {
 public:
  static void Describe(TypeBuilder<Nest>& t) {
    t.field("egg", &Nest::egg).field("sizes", &Nest::sizes).field("hatched", &Nest::hatched);
  }
  Ref<SceneObject> egg;
  std::vector<float> sizes;
  // Described, but absent from the coop template, so a reuse as template must bring it back to
  // this 0.
  int hatched = 0;
};

// Has no data or behaviour; adding one to a live copy is enough to make its component list differ
// from the template's.
class Extra : public Component {
 public:
  static void Describe(TypeBuilder<Extra>&) {}
};

struct ObjectPoolTest : ::testing::Test {
  // Types are registered before the text is loaded, because the scene names them by string.
  void SetUp() override {
    ComponentRegistry::Global().add<Shot>("Shot");
    ComponentRegistry::Global().add<Extra>("Extra");
    ComponentRegistry::Global().add<Nest>("Nest");
    // Gun, Nest and Coop use Shot only to hold a template reference. Coop's children have an
    // offset position and an inactive flag, so a reuse has values to restore that differ from
    // plain defaults.
    world.loadText(R"({"objects": [{"name": "Gun", "components": [{"type": "Shot", "spawn": "shot"}]},
                                   {"name": "Nest", "components": [{"type": "Shot", "spawn": "nest"}]},
                                   {"name": "Coop", "components": [{"type": "Shot", "spawn": "coop"}]}],
      "templates": [{"id": "shot", "name": "Shot", "components": [{"type": "Shot"}]},
                    {"id": "nest", "name": "NestCopy", "children": [{"name": "Egg"}]},
                    {"id": "coop", "name": "CoopCopy", "tag": "Coop",
                     "components": [{"type": "Nest", "egg": "egg", "sizes": [1, 2, 3]}],
                     "children": [{"id": "egg", "name": "Egg", "position": [0, 1, 0]},
                                  {"name": "Straw", "active": false}]}]})");
  }
  // The reference points into Gun's component, so it holds only while Gun exists.
  const TemplateRef& shotTemplate() { return world.component<Shot>("Gun")->spawn; }
  // Uses the default reuse mode; the quaternion is the identity, as glm takes w first.
  SceneObject* fire(const TemplateRef& from, glm::vec3 at = glm::vec3(0.0f)) {
    return pool().instantiatePooled(from, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  SceneSystem& pool() { return SceneSystem::Of(world.engine()); }

  TestWorld world;
};

TEST_F(ObjectPoolTest, ARemovedCopyComesBackFreshAndItsOldHandlesCallsAndTimersLapse) {
  Engine& engine = world.engine();
  SceneObject* first = fire(shotTemplate(), {1, 0, 0});
  ASSERT_NE(first, nullptr);
  world.frames(2);
  // This plain reference is read again after the removal, which works because a parked copy keeps
  // its memory. The Ref handles below are the ones that must lapse.
  Shot& shot = *first->getComponent<Shot>();
  EXPECT_EQ(shot.starts, 1);
  const Ref<SceneObject> oldObject(first);
  const Ref<Shot> oldShot(&shot);
  shot.invoke("Fire", 0.5f);
  engine.destroy(*first, 1.0f);  // a timer from the first life
  // The copy leaves with two things still pending: the call due in 0.5 s and the removal due in 1
  // s.
  engine.destroy(*first);
  world.frames(1);

  EXPECT_FALSE(oldObject);
  EXPECT_FALSE(oldShot);
  EXPECT_EQ(engine.find("Shot"), nullptr);
  for (SceneObject* o : engine.allObjects()) EXPECT_NE(o, first) << "a parked copy is out of the world";
  EXPECT_EQ(pool().pooledIdle(shotTemplate()), 1u);
  EXPECT_EQ(shot.disables, 1);
  EXPECT_EQ(shot.destroys, 1);
  const int updates = shot.updates;
  world.frames(3);
  EXPECT_EQ(shot.updates, updates);  // parked copies do not tick

  SceneObject* second = fire(shotTemplate(), {4, 5, 6});
  // The same address shows that the parked copy was taken instead of a new one being built.
  EXPECT_EQ(second, first);
  EXPECT_EQ(engine.find("Shot"), second);
  EXPECT_EQ(second->position(), glm::vec3(4, 5, 6));
  EXPECT_EQ(engine.allObjects().back(), second);  // last in creation order, as a fresh copy
  EXPECT_EQ(shot.awakes, 2);
  EXPECT_EQ(shot.enables, 2);
  EXPECT_EQ(pool().pooledIdle(shotTemplate()), 0u);
  // The first life's scheduled call and timed removal do not reach the second.
  world.frames(90);
  EXPECT_EQ(shot.starts, 2);
  EXPECT_GT(shot.updates, updates);
  EXPECT_EQ(shot.fired, 0);
  EXPECT_EQ(engine.find("Shot"), second);
  // A copy handed out while another is in flight is a second object.
  SceneObject* third = fire(shotTemplate());
  // The idle count was 0 and second is still alive, so the pool had nothing to hand out again.
  EXPECT_NE(third, second);
}

TEST_F(ObjectPoolTest, CopiesThatCannotComeBackUnchangedAreRemovedAsUsual) {
  Engine& engine = world.engine();
  struct Case {
    const char* what;
    bool nest;      // a template with children
    bool addExtra;  // gained a component
    bool dropShot;  // lost one
  };
  for (const Case& c : {Case{"children", true, false, false}, Case{"gained a component", false, true, false},
                        Case{"lost a component", false, false, true}}) {
    SCOPED_TRACE(c.what);
    const TemplateRef& from = c.nest ? world.component<Shot>("Nest")->spawn : shotTemplate();
    SceneObject* copy = fire(from);
    ASSERT_NE(copy, nullptr);
    const Ref<SceneObject> handle(copy);
    if (c.addExtra) copy->addComponent<Extra>();
    if (c.dropShot) engine.destroy(*copy->getComponent<Shot>());
    // A frame passes between the component change and the removal, so the copy already differs
    // from its template when it is destroyed.
    world.frames(1);
    engine.destroy(*copy);
    world.frames(1);
    EXPECT_FALSE(handle);
    // Zero idle copies means that the object was really removed, not parked.
    EXPECT_EQ(pool().pooledIdle(from), 0u);
    EXPECT_EQ(world.object(c.nest ? "NestCopy" : "Shot"), nullptr);
  }
}

TEST_F(ObjectPoolTest, AFrameThatFiresAndRemovesPooledCopiesAllocatesNothing) {
  Engine& engine = world.engine();
  auto cycle = [&](int i) {
    SceneObject* shot = fire(shotTemplate(), glm::vec3(static_cast<float>(i), 0.0f, 0.0f));
    shot->getComponent<Shot>()->invoke("Fire", 0.0f);
    engine.destroy(*shot, 0.05f);
    world.frames(1);
  };
  // Lists grow to their working size over the first rounds.
  for (int i = 0; i < 200; ++i) cycle(i);
  // Stays in scope for the measured rounds; the result is a difference of two counts, so warm-up
  // allocations do not matter.
  const alloc::LibraryAllocationsCounted counting;
  const long before = alloc::AllocationCount();
  for (int i = 0; i < 200; ++i) cycle(i);
  EXPECT_EQ(alloc::AllocationCount() - before, 0);
}

TEST_F(ObjectPoolTest, ACopyReusedAsTemplateComesBackAsTheTemplateWithHandlesIntoItsNewLife) {
  Engine& engine = world.engine();
  const TemplateRef& coop = world.component<Shot>("Coop")->spawn;
  // AsTemplate asks for the template's state to be put back on reuse. With the default mode a
  // template with children is not parked, as the "children" case above checks.
  const auto take = [&] {
    return pool().instantiatePooled(coop, {2, 0, 0}, glm::quat(1, 0, 0, 0), SceneSystem::Reuse::AsTemplate);
  };
  SceneObject* first = take();
  ASSERT_NE(first, nullptr);
  world.frames(1);
  Nest& nest = *first->getComponent<Nest>();
  SceneObject* egg = first->findChild("Egg");
  const Ref<SceneObject> oldEgg(egg);
  // Everything the template sets, and what it leaves to the class, changed in the first life.
  nest.egg = world.object("Gun");
  nest.sizes = {9};
  nest.hatched = 4;
  nest.setEnabled(false);
  first->setTag("Taken");
  egg->setLocalPosition({5, 5, 5});
  egg->setActive(false);
  first->findChild("Straw")->setActive(true);
  engine.destroy(*first);
  world.frames(1);
  // Handles to a child lapse together with those to the root.
  EXPECT_FALSE(oldEgg);
  EXPECT_EQ(pool().pooledIdle(coop), 1u);

  SceneObject* second = take();
  ASSERT_EQ(second, first);
  // The first life pointed this at Gun; the template's id "egg" must resolve again to the copy's
  // own child.
  EXPECT_EQ(nest.egg.get(), second->findChild("Egg"));
  EXPECT_EQ(nest.sizes, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(nest.hatched, 0);
  EXPECT_TRUE(nest.enabled());
  EXPECT_EQ(second->tag(), "Coop");
  EXPECT_EQ(egg->localPosition(), glm::vec3(0, 1, 0));
  EXPECT_TRUE(egg->activeSelf());
  EXPECT_FALSE(second->findChild("Straw")->activeSelf());
  // The root takes its place from the call, while the child's position above comes from the
  // template.
  EXPECT_EQ(second->position(), glm::vec3(2, 0, 0));
}

TEST_F(ObjectPoolTest, ReusingACopyWithChildrenAsTemplateAllocatesNothing) {
  Engine& engine = world.engine();
  const TemplateRef& coop = world.component<Shot>("Coop")->spawn;
  auto cycle = [&] {
    SceneObject* copy =
        pool().instantiatePooled(coop, {1, 0, 0}, glm::quat(1, 0, 0, 0), SceneSystem::Reuse::AsTemplate);
    // The list ends this life with four entries and the template has three, so the restore must
    // reuse the existing storage to stay at zero allocations.
    copy->getComponent<Nest>()->sizes.push_back(4.0f);  // a life that changes a list's length
    engine.destroy(*copy);
    world.frames(1);
  };
  for (int i = 0; i < 50; ++i) cycle();
  const alloc::LibraryAllocationsCounted counting;
  const long before = alloc::AllocationCount();
  for (int i = 0; i < 200; ++i) cycle();
  EXPECT_EQ(alloc::AllocationCount() - before, 0);
}

}  // namespace
}  // namespace cm
