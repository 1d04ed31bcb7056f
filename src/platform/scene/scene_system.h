// Scene switching for an engine: the build list, switches at the end of the frame, additive loads, copies.
#pragma once

#include <string>
#include <vector>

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

 private:
  Engine& engine_;
};

}  // namespace cm
