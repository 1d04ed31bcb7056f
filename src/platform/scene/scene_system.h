// Scene switching for an engine: the build list, switches at the end of the frame, additive loads, copies.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/ref.h"
#include "platform/core/scene_service.h"
#include "platform/scene/scene_manager.h"

namespace cm {

class Engine;

// The build list and pending loads are the SceneManager's; this adds what reaches into the engine.
class SceneSystem final : public SceneManager, public SceneService {
 public:
  // The engine's scene system, installed on first use.
  static SceneSystem& Of(Engine& engine);
  explicit SceneSystem(Engine& engine) : engine_(engine) {}

  // Loads the build list entry now (start-up, tests); a bad file throws SceneFileError and leaves the
  // running scene as it was. An index outside the build list is logged and ignored.
  void switchScene(int buildIndex);
  // Adds the objects of a scene file without replacing anything (tests, tools); returns the roots.
  std::vector<SceneObject*> loadAdditive(const std::string& file);
  std::vector<SceneObject*> loadAdditiveText(const std::string& text, const std::string& fileName);

  void applyPendingSwitch() override;
  SceneObject* instantiate(const TemplateData& data, SceneObject* parent, const glm::vec3* position,
                           const glm::quat* rotation) override;

  // How a parked copy comes back.
  enum class Reuse {
    // Its fields as it left them: for templates whose copies the game changes no further than their
    // caller sets them up. A template with children is copied afresh every time (handles between its
    // objects would go stale).
    AsLeft,
    // Set back to the template first: every object's transform, active flag and tag, every component's
    // enabled flag and fields (the template's values, the class's own for the rest), so handles between
    // its objects point into the new life. State a component keeps outside its fields is its own to
    // renew in awake or onEnable.
    AsTemplate,
  };
  // A root copy of the template, like Engine::instantiate, but one that a removal (Engine::destroy)
  // parks for the next call instead of freeing, so shots, effects and traffic made all the time stop
  // allocating. A parked copy comes back placed anew (its transform, awake, onEnable and start anew),
  // and a field holding a handle to the copy itself would read empty. A copy that lost or gained a
  // component meanwhile (reused as template: or an object) is removed as usual. Parked copies count among
  // allObjects(), inactive; a scene switch empties the pool.
  SceneObject* instantiatePooled(const TemplateRef& templateRef, const glm::vec3& position,
                                 const glm::quat& rotation, Reuse reuse = Reuse::AsLeft);
  bool recycle(SceneObject& object) override;
  // Parked copies of the template, ready to hand out (in its first pool, for either way of reuse).
  [[nodiscard]] std::size_t pooledIdle(const TemplateRef& templateRef) const;

 private:
  struct Pool {
    std::shared_ptr<const TemplateData> data;  // kept alive while its copies are
    std::vector<Ref<SceneObject>> idle;
    std::size_t components = 0;  // a copy's components, as first built
    // Reused as template: each component's class defaults for the fields its entry leaves unset,
    // in hierarchy order (an object's components, then its children's).
    std::vector<Json> defaults;
    Reuse reuse = Reuse::AsLeft;
    bool refreshable = false;  // the copy's objects and components line up with the template's entries
  };
  struct Lent {
    Ref<SceneObject> object;
    std::size_t pool;
  };
  [[nodiscard]] static std::size_t ComponentCount(const SceneObject& root);
  void learnDefaults(Pool& pool, const SceneObject& copy);
  // Sets a parked copy back to its template; false when the data no longer fits it (logged).
  bool refresh(SceneObject& copy, const Pool& pool);

  Engine& engine_;
  std::vector<Pool> pools_;
  std::vector<Lent> lent_;
  std::vector<std::pair<const std::string*, SceneObject*>> ids_;  // a refresh's ids, kept for capacity
};

}  // namespace cm
