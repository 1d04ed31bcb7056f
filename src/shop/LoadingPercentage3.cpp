// Follows the store's async_Weapn; a bar without its store stays at "0%".
#include "shop/LoadingPercentage3.h"

namespace cm {

void LoadingPercentage3::Describe(TypeBuilder<LoadingPercentage3>& t) {
  DescribeBar(t);
  t.field("Wstore", &LoadingPercentage3::Wstore);
}

const SceneLoad* LoadingPercentage3::load() const {
  const TouchWeaponStore* store = Wstore.get();
  return store ? store->async_Weapn().get() : nullptr;
}

}  // namespace cm
