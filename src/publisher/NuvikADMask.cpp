// Hides its view at the start and on every call; nothing in the game shows it.
#include "publisher/NuvikADMask.h"

#include "platform/core/scene_object.h"

namespace cm {

void NuvikADMask::Describe(TypeBuilder<NuvikADMask>& t) {
  t.field("View", &NuvikADMask::View).operation("Show", &NuvikADMask::Show);
}

void NuvikADMask::start() { Show(""); }

void NuvikADMask::Show(const std::string&) {
  if (SceneObject* v = View.get()) v->setActive(false);
}

}  // namespace cm
