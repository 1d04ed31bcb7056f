// Polled every frame, so a write anywhere shows without a notification.
#include "flow/SetCoinsText.h"

#include "flow/ProfileStore.h"

namespace cm {

void SetCoinsText::Describe(TypeBuilder<SetCoinsText>&) {}

void SetCoinsText::refresh() {
  if (Text* label = widget()) label->text = std::to_string(ProfileStore::ReadInt("Cash"));
}

}  // namespace cm
