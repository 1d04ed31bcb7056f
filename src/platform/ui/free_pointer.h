// Panels and popups that need the pointer: while one is shown, a front end that holds the pointer for
// looking around lets it go, so the panel takes plain clicks.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class Engine;

// On a panel's root (a pause, game-over or level-cleared panel, a popup, the driving controls): the
// panel is shown while its object is active and the canvas groups above it leave it visible.
class FreePointer : public Component {
 public:
  static void Describe(TypeBuilder<FreePointer>&) {}

  [[nodiscard]] bool shown() const;
};

// Whether any shown panel asks for the pointer.
[[nodiscard]] bool PointerWantedFree(Engine& engine);

}  // namespace cm
