// Follows gamplaymanager::async1.
#include "flow/LoadingPercentage2.h"

#include "flow/gamplaymanager.h"

namespace cm {

// While this returns null, LoadingBar::update() leaves the fill and label untouched.
const SceneLoad* LoadingPercentage2::load() const { return gamplaymanager::async1.get(); }

}  // namespace cm
