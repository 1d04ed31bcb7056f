// An empty rank keeps whatever the label shows, the designer's text at first.
#include "flow/SetRankText.h"

#include "flow/ProfileStore.h"

namespace cm {

void SetRankText::Describe(TypeBuilder<SetRankText>&) {}

void SetRankText::refresh() {
  if (Text* label = widget()) {
    std::string rank = ProfileStore::ReadString("Rank");
    if (!rank.empty()) label->text = std::move(rank);
  }
}

}  // namespace cm
