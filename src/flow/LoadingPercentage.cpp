// Follows MenuManger::async2.
#include "flow/LoadingPercentage.h"

#include "flow/MenuManger.h"

namespace cm {

const SceneLoad* LoadingPercentage::load() const { return MenuManger::async2.get(); }

}  // namespace cm
