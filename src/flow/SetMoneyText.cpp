// Polled every frame; nothing in the game writes "Money" yet, so it reads 0.
#include "flow/SetMoneyText.h"

#include "flow/ProfileStore.h"

namespace cm {

void SetMoneyText::Describe(TypeBuilder<SetMoneyText>&) {}

void SetMoneyText::refresh() {
  if (Text* label = widget()) label->text = std::to_string(ProfileStore::ReadInt("Money"));
}

}  // namespace cm
