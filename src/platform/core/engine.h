// The engine: the world of scene objects and the frame loop that drives their components.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/calendar_clock.h"
#include "platform/core/component.h"
#include "platform/core/engine_system.h"
#include "platform/core/fields.h"
#include "platform/core/game_time.h"
#include "platform/core/host_bridge.h"
#include "platform/core/input.h"
#include "platform/core/layers.h"
#include "platform/core/random.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/core/scene_service.h"
#include "platform/core/scheduler.h"
#include "platform/core/type_slot.h"

namespace cm {

class ComponentRegistry;
class SceneBuilder;

// What the game asks of the device beyond the screen: quality level, busy indicator, store page, quitting.
// A screen capture asked for during a frame; the front end that draws takes it after the frame.
struct CaptureRequest {
  std::string path;
  int superSize = 1;  // the picture is this many times the screen's size
};

struct Device {
  int qualityLevel = 2;
  bool busyIndicator = false;
  bool quitRequested = false;
  std::vector<std::string> openedPages;
  std::vector<CaptureRequest> pendingCaptures;
  CalendarClock clock;  // the local date the game reads
  // Developer utilities that draw (the frame-time readout) show only while this holds: a front end's
  // developer overlay is up, or the run was started for developers (--dev).
  bool developerTools = false;
};

class Engine {
 public:
  explicit Engine(std::uint64_t seed = 1);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine driving this process' game, for process-wide operations (host commands, profile).
  [[nodiscard]] static Engine* Current();

  [[nodiscard]] GameTime& time() { return time_; }
  [[nodiscard]] const GameTime& time() const { return time_; }
  [[nodiscard]] Input& input() { return input_; }
  [[nodiscard]] Random& random() { return random_; }
  [[nodiscard]] Scheduler& scheduler() { return scheduler_; }
  [[nodiscard]] Device& device() { return device_; }
  [[nodiscard]] HostBridge& host() { return host_; }
  [[nodiscard]] Layers& layers() { return layers_; }
  [[nodiscard]] const ComponentRegistry& registry() const { return *registry_; }
  void setRegistry(const ComponentRegistry& registry) { registry_ = &registry; }

  glm::ivec2 screenSize{1280, 720};

  // Systems plug into the frame loop; the engine owns them.
  template <class S, class... Args>
  S& addSystem(Args&&... args) {
    auto system = std::make_unique<S>(std::forward<Args>(args)...);
    S& ref = *system;
    systems_.push_back(std::move(system));
    // A new system may answer types that were looked up in vain before.
    systemLookups_.clear();
    return ref;
  }
  // One array read once a type has been looked up; the first lookup of a type scans the systems.
  template <class S>
  [[nodiscard]] S* system() const {
    const std::uint32_t slot = SystemSlot<S>();
    if (slot < systemLookups_.size() && systemLookups_[slot].known)
      return static_cast<S*>(systemLookups_[slot].system);
    S* found = nullptr;
    for (auto& s : systems_)
      if ((found = dynamic_cast<S*>(s.get()))) break;
    if (systemLookups_.size() <= slot) systemLookups_.resize(slot + 1);
    systemLookups_[slot] = {found, true};
    return found;
  }

  // One frame of the loop with the given real frame time.
  void frame(float realDeltaTime);

  // Objects.
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  // Removal happens at the end of the frame, or after a delay in game time.
  void destroy(SceneObject& object, float delay = 0.0f);
  void destroy(Component& component);
  // A fresh copy of a template, live at once; null for an empty reference.
  SceneObject* instantiate(const TemplateRef& templateRef, const glm::vec3& position,
                           const glm::quat& rotation, SceneObject* parent = nullptr);
  SceneObject* instantiate(const TemplateRef& templateRef, SceneObject* parent = nullptr);

  // For pools of copies. park: the root and everything below it leave the world as a removal would
  // (onDisable, onDestroy, every Ref to them and their components reads empty, their scheduled calls and
  // timed removals lapse, no lookup or allObjects() lists them) but stay in memory. unpark: the same
  // objects come back, placed anew and last in creation order, and go through awake, onEnable and start
  // as a fresh copy would. Their fields keep their values. A scene switch frees parked objects.
  void park(SceneObject& root);
  void unpark(SceneObject& root, const glm::vec3& position, const glm::quat& rotation);

  // Lookups over live, active objects. Nothing found: null or empty.
  [[nodiscard]] SceneObject* find(std::string_view nameOrPath) const;
  [[nodiscard]] SceneObject* findWithTag(std::string_view tag) const;
  [[nodiscard]] std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  // How many findAllWithTag would return, without building the list: for counts taken every frame.
  [[nodiscard]] int countWithTag(std::string_view tag) const;
  template <class T>
  [[nodiscard]] T* findObjectOfType() const {
    for (auto& o : objects_)
      if (o->activeInHierarchy())
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  // The first T that matches, without building a list: for lookups made every frame.
  template <class T, class Predicate>
  [[nodiscard]] T* findObjectOfType(Predicate&& matches) const {
    const std::uint32_t wanted = ComponentSlot<T>();
    for (auto& o : objects_)
      if (o->activeInHierarchy())
        for (auto& c : o->components())
          if (!c->destroyed())
            if (T* t = SceneObject::As<T>(c.get(), wanted); t && matches(*t)) return t;
    return nullptr;
  }
  template <class T>
  [[nodiscard]] std::vector<T*> findObjectsOfType() const {
    std::vector<T*> out;
    for (auto& o : objects_)
      if (o->activeInHierarchy())
        for (auto* t : o->getComponents<T>()) out.push_back(t);
    return out;
  }
  // Every live object, in creation order; includes inactive ones.
  [[nodiscard]] std::vector<SceneObject*> allObjects() const;
  [[nodiscard]] SceneObject* findByPath(std::string_view path, bool includeInactive) const;

  // The scene layer (build list, switches, template copies) plugs in here; see SceneSystem::Of.
  void setSceneService(std::unique_ptr<SceneService> service) { sceneService_ = std::move(service); }
  [[nodiscard]] SceneService* sceneService() const { return sceneService_.get(); }
  // Replaces the running scene: every root not marked to survive goes now and pending removals are
  // forgotten, then bringIn adds the new scene and the systems hear that it changed.
  void replaceScene(const std::function<void()>& bringIn);

 private:
  friend class SceneObject;
  friend class Component;
  friend class SceneBuilder;

  void adopt(std::unique_ptr<SceneObject> object);
  void goLive(SceneObject& object);
  SceneObject* copyTemplate(const TemplateRef& templateRef, SceneObject* parent, const glm::vec3* position,
                            const glm::quat* rotation);
  void registerComponent(Component& component);
  void runStarts();
  void runFixedSteps();
  void runTick(Tick tick);
  void processRemovals();
  void removeNow(SceneObject& object);
  void removeComponentNow(Component& component);
  void compactTickLists();

  GameTime time_;
  Input input_;
  Random random_;
  Scheduler scheduler_;
  Device device_;
  HostBridge host_;
  Layers layers_;
  const ComponentRegistry* registry_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::unique_ptr<SceneService> sceneService_;
  struct SystemLookup {
    void* system = nullptr;  // the S* that system<S>() hands out, or null
    bool known = false;
  };
  mutable std::vector<SystemLookup> systemLookups_;    // by SystemSlot<S>()
  std::vector<std::unique_ptr<SceneObject>> objects_;  // roots and children alike, creation order
  std::vector<std::unique_ptr<SceneObject>> parked_;   // out of the world, kept for a pool
  std::vector<Ref<Component>> unstarted_;
  bool startsDue_ = false;  // something may have become startable since the last pass
  std::vector<Ref<Component>> ticking_[5];
  struct TimedRemoval {
    Ref<SceneObject> object;
    double due;
  };
  std::vector<TimedRemoval> timedRemovals_;
  std::vector<Ref<SceneObject>> removals_;
  std::vector<Ref<Component>> componentRemovals_;
  // The batch being removed; swapped with the lists above so neither loses its capacity.
  std::vector<Ref<SceneObject>> removing_;
  std::vector<Ref<Component>> componentsRemoving_;
  double fixedAccumulator_ = 0.0;
  Engine* previous_ = nullptr;
};

}  // namespace cm
