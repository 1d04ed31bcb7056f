// The panel's animator does the showing; the pictures are refreshed each time it opens.
#include "combat/GunDialogue.h"

#include "combat/GunSelect.h"
#include "platform/core/scene_object.h"
#include "platform/media/animator.h"

namespace cm {

void GunDialogue::Describe(TypeBuilder<GunDialogue>& t) {
  t.field("pistolImage", &GunDialogue::pistolImage)
      .field("Ak47Image", &GunDialogue::Ak47Image)
      .field("Mp5Image", &GunDialogue::Mp5Image)
      .field("LastGunImage", &GunDialogue::LastGunImage)
      .operation("SelectingGuns", &GunDialogue::SelectingGuns)
      .operation("CloseSelection", &GunDialogue::CloseSelection);
}

// Ownership is read from the profile at each opening, so a weapon gained since the last one shows
// as owned. The lists must stay in the order of the weapons table, because ShowOwnership pairs
// them by index.
void GunDialogue::SelectingGuns() {
  if (Animator* a = object().getComponent<Animator>()) a->setBool("Open", true);
  GunSelect::ShowOwnership({&pistolImage, &Ak47Image, &Mp5Image, &LastGunImage});
}

// Lowers the same flag that SelectingGuns raises; the pictures stay as they were.
void GunDialogue::CloseSelection() {
  if (Animator* a = object().getComponent<Animator>()) a->setBool("Open", false);
}

}  // namespace cm
