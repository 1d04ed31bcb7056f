// The seam through which the frame loop reaches the scene layer, which core may not include.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace cm {

class SceneObject;
struct TemplateData;

// Implemented by the scene system (platform/scene/scene_system.h); the engine owns it once installed.
class SceneService {
 public:
  virtual ~SceneService() = default;
  // Frame step 6, right after the deferred removals: a pending scene switch takes effect here.
  virtual void applyPendingSwitch() = 0;
  // A live copy of a template below parent (null: a root); position and rotation, when given, are world
  // values. Null, with a log line, when the copy cannot be built.
  virtual SceneObject* instantiate(const TemplateData& data, SceneObject* parent, const glm::vec3* position,
                                   const glm::quat* rotation) = 0;
  // A root whose removal is due: true when the scene layer keeps it for reuse instead (Engine::park).
  virtual bool recycle(SceneObject& /*object*/) { return false; }
};

}  // namespace cm
