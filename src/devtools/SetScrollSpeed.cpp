// The scroll timer written into the renderer's material.
#include "devtools/SetScrollSpeed.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/media/mesh_renderer.h"

namespace cm {

// Builds up a signed offset from game time each frame and hands it to the mesh renderer on the
// same object.
void SetScrollSpeed::Describe(TypeBuilder<SetScrollSpeed>& t) {
  t.field("speed", &SetScrollSpeed::speed)
      .field("flipDirection", &SetScrollSpeed::flipDirection)
      .field("timer", &SetScrollSpeed::timer);
}

void SetScrollSpeed::update() {
  static const std::string property = "_EnvTimer";
  // At speed 0.5 a 0.02 s frame adds 0.01, or takes 0.01 away when flipped.
  timer += engine().time().deltaTime * speed * (flipDirection ? -1.0f : 1.0f);
  if (MeshRenderer* renderer = object().getComponent<MeshRenderer>()) renderer->setFloat(property, timer);
}

}  // namespace cm
