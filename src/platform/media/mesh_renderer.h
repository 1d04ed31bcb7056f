// Mesh renderer: what draws an object's mesh. Nothing is drawn headless; switching it off is what the
// game does to make a marker disappear while its object (and its trigger) stay.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class MeshRenderer : public Component {
 public:
  static void Describe(TypeBuilder<MeshRenderer>& t);

  std::string mesh;  // the model's name; empty draws nothing

  // Drawn this frame: switched on, on an active object, with a mesh.
  [[nodiscard]] bool isVisible() const { return isActiveAndEnabled() && !mesh.empty(); }
};

}  // namespace cm
