// On a walkable mesh: whether footsteps name its material or the material's main texture.
#pragma once

#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class FootStepHandler : public Component {
 public:
  enum class StepHandleType { materialName = 0, textureName = 1 };

  static void Describe(TypeBuilder<FootStepHandler>& t);

  StepHandleType stepHandleType = StepHandleType::materialName;

  [[nodiscard]] int material_ID() const { return materialIndex; }

 private:
  int materialIndex = 0;  // the first material; meshes here carry one
};

template <>
struct EnumNames<FootStepHandler::StepHandleType> {
  static const std::vector<std::pair<FootStepHandler::StepHandleType, const char*>>& list();
};

}  // namespace cm
