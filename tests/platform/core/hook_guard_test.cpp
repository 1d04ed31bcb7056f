// A component that throws from any hook is logged with its type, path and hook, and the scene goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/setup/engine_components.h"

namespace cm {
namespace {

// "Object.Type:hook" for every hook heard, in order; cleared per case.
std::vector<std::string> journal;
// The hook that throws in the running case.
std::string failing;

// Base of the two test components: every hook goes through hear, which writes it to the journal
// and may then throw. Thrower and Witness share all of this and differ only in the throws flag and
// their type name.
class Recorder : public Component {
 public:
  Recorder() { wantTicks(TickUpdate | TickLateUpdate | TickFixedUpdate | TickGui | TickAnimate); }

  // This name, like the one for the scheduled call, includes the words the engine puts in its log,
  // so one string can serve as journal entry, failing hook and expected message.
  void Explode() { hear("operation Explode"); }
  void awake() override { hear("awake"); }
  void onEnable() override { hear("onEnable"); }
  void onDisable() override { hear("onDisable"); }
  void start() override { hear("start"); }
  void update() override { hear("update"); }
  void fixedUpdate() override { hear("fixedUpdate"); }
  void animate() override { hear("animate"); }
  void lateUpdate() override { hear("lateUpdate"); }
  void onGui() override { hear("onGui"); }
  void onDestroy() override { hear("onDestroy"); }
  void onTriggerEnter(Collider&) override { hear("onTriggerEnter"); }
  void onTriggerStay(Collider&) override { hear("onTriggerStay"); }
  void onTriggerExit(Collider&) override { hear("onTriggerExit"); }
  void onCollisionEnter(const Collision&) override { hear("onCollisionEnter"); }
  void onCollisionExit(const Collision&) override { hear("onCollisionExit"); }

  void hear(const std::string& hook) {
    // The entry is written before the throw, so a hook that fails still counts as heard.
    journal.push_back(object().name() + "." + typeName() + ":" + hook);
    // The comparison is on the whole string, so a hook name here has to match the case's name
    // exactly or nothing is thrown.
    if (throws && hook == failing) throw std::runtime_error("thrown on purpose");
  }

 protected:
  bool throws = false;
};

class Thrower : public Recorder {
 public:
  Thrower() { throws = true; }
  static void Describe(TypeBuilder<Thrower>& t) { t.operation("Explode", &Thrower::Explode); }
};

class Witness : public Recorder {
 public:
  static void Describe(TypeBuilder<Witness>& t) { t.operation("Explode", &Witness::Explode); }
};

int Heard(const std::string& entry) {
  return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
}

// "Scene/Actor" carries the thrower and, after it, a witness; "Bystander" elsewhere only watches.
struct World {
  // Component types and engine systems are set up before the first object is created. The actor
  // starts without components so that a case can choose the moment they are added.
  World() {
    RegisterEngineComponents(ComponentRegistry::Global());
    ComponentRegistry::Global().add<Thrower>("Thrower");
    ComponentRegistry::Global().add<Witness>("Witness");
    InstallEngineSystems(engine);
    engine.createObject("Bystander").addComponent<Witness>();
    scene = &engine.createObject("Scene");
    actor = &engine.createObject("Actor", scene);
  }
  void populate() {
    // The thrower goes first, so the witness after it shows whether a fault cuts off the rest of
    // the object.
    actor->addComponent<Thrower>();
    actor->addComponent<Witness>();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) engine.frame(0.02f);
  }
  Thrower& thrower() const { return *actor->getComponent<Thrower>(); }
  // A body that starts inside the actor's trigger, or runs into its solid box.
  SceneObject& visitor(glm::vec3 at, glm::vec3 velocity) {
    SceneObject& o = engine.createObject("Visitor");
    o.setPosition(at);
    auto& body = o.addComponent<Rigidbody>();
    // Without gravity the visitor stays where it is put, or travels in a straight line at the
    // given velocity.
    body.setUseGravity(false);
    body.setVelocity(velocity);
    o.addComponent<SphereCollider>();
    return o;
  }
  void actorBox(bool trigger) {
    auto& box = actor->addComponent<BoxCollider>();
    box.size = trigger ? glm::vec3(4.0f) : glm::vec3(1, 2, 1);
    box.setTrigger(trigger);
  }

  Engine engine;
  // Plain pointers into the engine, which owns the objects. They are no longer usable once the
  // scene has been destroyed.
  SceneObject* scene = nullptr;
  SceneObject* actor = nullptr;
};

struct Case {
  const char* hook;
  // Makes the thrower's hook run at least once.
  std::function<void(World&)> provoke;
};

// Each case gets a fresh World, names the hook that fails and provokes it. The shared checks then
// look for the logged error, the thrower's own entry, the witness's entry and an undisturbed
// bystander over further frames.
TEST(HookGuard, AThrowingHookIsLoggedAndTheObjectAndTheSceneGoOn) {
  const Case cases[] = {
      {"awake",
       [](World& w) {
         // On an inactive actor the components are added without waking, so awake runs for both on
         // activation, once thrower and witness are in place.
         w.actor->setActive(false);
         w.populate();
         w.actor->setActive(true);
       }},
      {"onEnable",
       [](World& w) {
         w.actor->setActive(false);
         w.populate();
         w.actor->setActive(true);
       }},
      {"onDisable",
       [](World& w) {
         w.populate();
         w.frames(1);
         w.actor->setActive(false);
         w.actor->setActive(true);  // a fault in onDisable leaves it disabled, so it is enabled afresh
         // One enable comes from populate and one from switching the actor back on.
         EXPECT_EQ(Heard("Actor.Thrower:onEnable"), 2);
       }},
      {"start",
       [](World& w) {
         w.populate();
         w.frames(1);
       }},
      {"update",
       [](World& w) {
         w.populate();
         w.frames(1);
       }},
      {"fixedUpdate",
       [](World& w) {
         w.populate();
         w.frames(1);
       }},
      {"animate",
       [](World& w) {
         w.populate();
         w.frames(1);
       }},
      {"lateUpdate",
       [](World& w) {
         w.populate();
         w.frames(1);
       }},
      {"onGui",
       [](World& w) {
         w.populate();
         w.frames(1);
       }},
      {"onDestroy",
       [](World& w) {
         w.populate();
         w.frames(1);
         // The handle reads empty once the object is gone, whereas w.actor would dangle.
         // Destroying the parent also checks that removal reaches the actor below it.
         Ref<SceneObject> actor(w.actor);
         w.engine.destroy(*w.scene);
         w.frames(1);
         EXPECT_FALSE(actor) << "the object is gone although a hook of it threw";
         EXPECT_EQ(w.engine.find("Scene"), nullptr);
       }},
      {"onTriggerEnter",
       [](World& w) {
         w.populate();
         w.actorBox(true);
         w.visitor({0, 0, 0}, {});
         w.frames(2);
       }},
      {"onTriggerStay",
       [](World& w) {
         w.populate();
         w.actorBox(true);
         w.visitor({0, 0, 0}, {});
         // The first step reports the entry and the following ones report staying, so three frames
         // give two stays.
         w.frames(3);
         EXPECT_GE(Heard("Actor.Thrower:onTriggerStay"), 2) << "every step still delivers";
       }},
      {"onTriggerExit",
       [](World& w) {
         w.populate();
         w.actorBox(true);
         SceneObject& visitor = w.visitor({0, 0, 0}, {});
         w.frames(2);
         // Jumping far outside the 4-unit box ends the overlap, which the next step reports as an
         // exit.
         visitor.setPosition({50, 0, 0});
         w.frames(2);
       }},
      {"onCollisionEnter",
       [](World& w) {
         w.populate();
         w.actorBox(false);
         // The visitor's centre is 3.5 units from the box's near face and moves at 5 units per
         // second, so it hits within 0.7 seconds. The 50 frames of 0.02 cover a full second.
         w.visitor({-4, 0, 0}, {5, 0, 0});
         w.frames(50);
       }},
      {"onCollisionExit",
       [](World& w) {
         w.populate();
         w.actorBox(false);
         SceneObject& visitor = w.visitor({-4, 0, 0}, {5, 0, 0});
         w.frames(50);
         visitor.setPosition({50, 0, 0});
         w.frames(2);
       }},
      {"operation Explode",
       [](World& w) {
         w.populate();
         // A direct call reports the fault by returning false and reaches only the thrower. The
         // message below makes it throw a second time, one reason the shared log check asks for at
         // least one entry.
         EXPECT_FALSE(w.thrower().callOperation("Explode"));
         w.actor->sendMessage("Explode");  // the message still reaches the witness after the thrower
       }},
      {"scheduled call Later",
       [](World& w) {
         w.populate();
         Thrower* thrower = &w.thrower();
         Witness* witness = w.actor->getComponent<Witness>();
         // The lambda calls hear with the case's full name, while the engine knows the call only
         // as "Later" and adds the rest when it logs.
         thrower->schedule("Later", 0.0f, [thrower] { thrower->hear("scheduled call Later"); });
         witness->schedule("Later", 0.0f, [witness] { witness->hear("scheduled call Later"); });
         w.frames(2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    journal.clear();
    failing = c.hook;
    LogCapture log;
    {
      World w;
      EXPECT_NO_THROW(c.provoke(w));
      EXPECT_GE(
          log.count(std::string("Error in Thrower of Scene/Actor during ") + c.hook + ": thrown on purpose"),
          1);
      EXPECT_GE(Heard("Actor.Thrower:" + std::string(c.hook)), 1);
      EXPECT_GE(Heard("Actor.Witness:" + std::string(c.hook)), 1)
          << "the next component on the object hears it";
      // The frame went on past the fault, and later frames run the whole scene.
      EXPECT_NO_THROW(w.frames(3));
      // The bystander exists before the first frame, so its counts must equal the engine's frame
      // count. A frame cut short by a fault would leave one of them behind.
      const int frames = static_cast<int>(w.engine.time().frameCount);
      EXPECT_EQ(Heard("Bystander.Witness:update"), frames);
      EXPECT_EQ(Heard("Bystander.Witness:lateUpdate"), frames);
      EXPECT_EQ(Heard("Bystander.Witness:onGui"), frames);
      failing.clear();  // the engine's own teardown is not under test
    }
  }
  failing.clear();
}

// A throwing trigger callback must not leave the physics dispatch half-way: every other component and
// every later step (and the exit on switching off, delivered at once) still arrive.
TEST(HookGuard, PhysicsDispatchGoesOnAfterAThrowingTriggerCallback) {
  journal.clear();
  failing = "onTriggerEnter";
  LogCapture log;
  {
    World w;
    w.populate();
    w.actorBox(true);
    SceneObject& visitor = w.visitor({0, 0, 0}, {});
    // A witness on the visitor lets the test check both sides of the pair, not just the object
    // that throws.
    visitor.addComponent<Witness>();
    EXPECT_NO_THROW(w.frames(3));
    // One entry means one error. The failed callback is not delivered again on later steps.
    EXPECT_EQ(log.count("Error in Thrower of Scene/Actor during onTriggerEnter: thrown on purpose"), 1);
    EXPECT_EQ(Heard("Actor.Witness:onTriggerEnter"), 1);
    EXPECT_EQ(Heard("Visitor.Witness:onTriggerEnter"), 1);
    // The thrower still gets its stays on steps two and three, so a failed enter doesn't lose the
    // contact.
    EXPECT_EQ(Heard("Actor.Thrower:onTriggerStay"), 2);
    EXPECT_EQ(Heard("Visitor.Witness:onTriggerStay"), 2);

    journal.clear();
    // No frame runs between this and the checks, so the exits must be delivered inside setActive.
    visitor.setActive(false);  // leaving the world tells the zone at once
    EXPECT_EQ(Heard("Actor.Thrower:onTriggerExit"), 1);
    EXPECT_EQ(Heard("Actor.Witness:onTriggerExit"), 1);

    journal.clear();
    // Both visitors have the same name, but the first is inactive and the journal has just been
    // cleared, so these entries come from the second.
    SceneObject& second = w.visitor({0.5f, 0, 0}, {});
    second.addComponent<Witness>();
    EXPECT_NO_THROW(w.frames(2));
    // The log, unlike the journal, was not cleared, so it holds one error for each visitor.
    EXPECT_EQ(log.count("during onTriggerEnter"), 2);
    EXPECT_EQ(Heard("Actor.Witness:onTriggerEnter"), 1);
    EXPECT_EQ(Heard("Visitor.Witness:onTriggerEnter"), 1);
    // Of the two frames, the first brings the entry and the second the single stay.
    EXPECT_EQ(Heard("Visitor.Witness:onTriggerStay"), 1);
    failing.clear();
  }
}

}  // namespace
}  // namespace cm
