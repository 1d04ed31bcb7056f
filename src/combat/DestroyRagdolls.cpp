// Counted from creation in game time, so a body that falls during slow motion lies longer in real time.
#include "combat/DestroyRagdolls.h"

#include "platform/core/engine.h"

namespace cm {

namespace {
constexpr float lifetime = 5.0f;
}

void DestroyRagdolls::Describe(TypeBuilder<DestroyRagdolls>& /*t*/) {}

void DestroyRagdolls::awake() { engine().destroy(object(), lifetime); }

}  // namespace cm
