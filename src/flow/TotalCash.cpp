// Not polled: it changes when the scene starts and when a pick-up calls CashUpdate.
#include "flow/TotalCash.h"

#include "flow/ProfileStore.h"

namespace cm {

void TotalCash::Describe(TypeBuilder<TotalCash>& t) { t.operation("CashUpdate", &TotalCash::CashUpdate); }

void TotalCash::refresh() {
  if (Text* label = widget()) label->text = std::to_string(ProfileStore::ReadInt("Cash"));
}

}  // namespace cm
