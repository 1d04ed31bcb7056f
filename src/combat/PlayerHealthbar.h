// The player's health on the HUD bar, and the death sequence the last hit runs.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "platform/ui/ui.h"

namespace cm {

class PlayerHealthbar : public Component {
 public:
  static void Describe(TypeBuilder<PlayerHealthbar>& t);

  float Health = 100.0f;         // 0 to 100; the bar shows Health / 100
  float DecreaseHealth = 10.0f;  // taken by one hit; callers may change it before a hit
  TemplateRef playerRagd;        // created where the player stood when it dies

  void start() override;

  // One hit on the player.
  void DecreasingHealth();

 private:
  void die();

  Ref<Image> bar_;
  Ref<SceneObject> player;
  bool oneTime = false;
};

}  // namespace cm
