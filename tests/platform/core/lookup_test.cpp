// Lookups by type (own class, base class, a second base) and the start pass that waits for activation.
#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace cm {
namespace {

// The tests look up components and systems by their own class or a base class, then check when
// start() runs. The small classes form a hierarchy in which a single query can match several
// components, and the order of adding or creating decides which comes first. Destroyed components
// drop out of lookups without waiting for a frame, and type searches across the engine also pass
// over inactive objects. Starter and Spawner serve the start pass, which runs inside
// engine.frame().
class Shape : public Component {};
class Box : public Shape {};
class Sphere : public Shape {};
class Unrelated : public Component {};
// A second base that is not a component: found through the object's own class.
struct Steerable {
  virtual ~Steerable() = default;
  int wheels = 4;
};
class Car : public Component, public Steerable {};

class Starter : public Component {
 public:
  int starts = 0;
  void start() override { ++starts; }
};
class Spawner : public Component {
 public:
  Starter* spawned = nullptr;
  // Adds a component while components are being started, so the new one has to be picked up
  // without disturbing that pass.
  void start() override { spawned = &object().addComponent<Starter>(); }
};

class Probe : public EngineSystem {};
class Special : public Probe {};

TEST(LookupTest, ComponentsAreFoundByTheirClassAndEveryBaseTheyCarry) {
  Engine engine;
  SceneObject& o = engine.createObject("A");
  Box& box = o.addComponent<Box>();
  Sphere& sphere = o.addComponent<Sphere>();
  Car& car = o.addComponent<Car>();
  // Twice each: the second answer comes from what the first one learnt.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(o.getComponent<Box>(), &box);
    EXPECT_EQ(o.getComponent<Sphere>(), &sphere);
    // Box and Sphere both match; Box wins because it was added first.
    EXPECT_EQ(o.getComponent<Shape>(), &box);
    EXPECT_EQ(o.getComponents<Shape>(), (std::vector<Shape*>{&box, &sphere}));
    EXPECT_EQ(o.getComponent<Unrelated>(), nullptr);
    Steerable* steerable = o.getComponent<Steerable>();
    // Steerable is the second base, so its part of a Car lies at another address than the Car
    // itself. The cast makes the same adjustment, and reading wheels confirms that the pointer is
    // usable.
    ASSERT_EQ(steerable, static_cast<Steerable*>(&car));
    EXPECT_EQ(steerable->wheels, 4);
    EXPECT_EQ(o.getComponent<Component>(), &box);
  }
  // A class looked up in vain before is found once it is there.
  Unrelated& late = o.addComponent<Unrelated>();
  // The earlier misses for this class must not be remembered as a lasting answer.
  EXPECT_EQ(o.getComponent<Unrelated>(), &late);
  EXPECT_EQ(engine.findObjectOfType<Unrelated>(), &late);
  engine.destroy(box);
  // No frame has run since the destroy, yet the box is already skipped.
  EXPECT_EQ(o.getComponent<Shape>(), &sphere);
}

TEST(LookupTest, AMatchingLookupSkipsWhatDoesNotMatchIsGoneOrInactive) {
  Engine engine;
  SceneObject& first = engine.createObject("First");
  Box& gone = first.addComponent<Box>();
  Sphere& round = first.addComponent<Sphere>();
  SceneObject& hidden = engine.createObject("Hidden");
  Box& inactive = hidden.addComponent<Box>();
  hidden.setActive(false);
  SceneObject& last = engine.createObject("Last");
  Box& box = last.addComponent<Box>();
  engine.destroy(gone);
  auto any = [](const Shape&) { return true; };
  // A second shape on the first object counts: every component is asked, not only the first.
  EXPECT_EQ(engine.findObjectOfType<Shape>(any), &round);
  // The first box is destroyed and the second is on an inactive object, which leaves the third.
  EXPECT_EQ(engine.findObjectOfType<Box>(any), &box);
  EXPECT_EQ(engine.findObjectOfType<Shape>([&](const Shape& s) { return &s != &round; }), &box);
  EXPECT_EQ(engine.findObjectOfType<Shape>([](const Shape&) { return false; }), nullptr);
  hidden.setActive(true);
  // Active again, the hidden object's box comes before the last one because its object was created
  // earlier.
  EXPECT_EQ(engine.findObjectOfType<Box>(any), &inactive);
}

TEST(LookupTest, SystemsAreFoundByClassAndBaseAndAppearOnceAdded) {
  Engine engine;
  // Asked before the system exists, so that a remembered miss would make the queries after
  // addSystem fail.
  EXPECT_EQ(engine.system<Probe>(), nullptr);
  EXPECT_EQ(engine.system<Special>(), nullptr);
  Special& special = engine.addSystem<Special>();
  EXPECT_EQ(engine.system<Special>(), &special);
  EXPECT_EQ(engine.system<Probe>(), &special);
  EXPECT_EQ(engine.system<Probe>(), &special);
}

TEST(LookupTest, WaitingComponentsStartOnceEnabledOrActivatedAndNewOnesNextPass) {
  Engine engine;
  SceneObject& parent = engine.createObject("Parent");
  SceneObject& child = engine.createObject("Child", &parent);
  Starter& disabled = parent.addComponent<Starter>();
  // Two ways of waiting are set up: this component is itself disabled, while the child's is
  // enabled but sits below an inactive parent.
  disabled.setEnabled(false);
  Starter& asleep = child.addComponent<Starter>();
  parent.setActive(false);
  Spawner& spawner = engine.createObject("Spawner").addComponent<Spawner>();
  // Several frames leave room for the spawned Starter to start in a later pass than its spawner,
  // and would raise its count above one if it were started again.
  for (int i = 0; i < 3; ++i) engine.frame(0.02f);
  EXPECT_EQ(disabled.starts, 0);
  EXPECT_EQ(asleep.starts, 0);
  ASSERT_NE(spawner.spawned, nullptr);
  EXPECT_EQ(spawner.spawned->starts, 1);

  parent.setActive(true);
  engine.frame(0.02f);
  EXPECT_EQ(asleep.starts, 1);
  // Activating the object is not enough for a component whose own flag is still off.
  EXPECT_EQ(disabled.starts, 0);
  disabled.setEnabled(true);
  engine.frame(0.02f);
  // The extra frame shows that a late start happens once and is not repeated.
  engine.frame(0.02f);
  EXPECT_EQ(disabled.starts, 1);
  EXPECT_EQ(asleep.starts, 1);
}

}  // namespace
}  // namespace cm
