// A visible bullet: gone 5 s after it is fired, or as soon as it touches anything.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class DestroyBullet : public Component {
 public:
  static void Describe(TypeBuilder<DestroyBullet>&) {}

  static constexpr float lifetime = 5.0f;  // seconds

  void start() override;
  void onCollisionEnter(const Collision& collision) override;
};

}  // namespace cm
