// Follows TaptoContinue::async1.
#include "flow/LoadingPercentage1.h"

#include "flow/TaptoContinue.h"

namespace cm {

// Supplies LoadingBar::update() with a static load, looked up anew each frame.
const SceneLoad* LoadingPercentage1::load() const { return TaptoContinue::async1.get(); }

}  // namespace cm
