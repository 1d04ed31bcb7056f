// One per scene: drops the cash model where a pedestrian was killed.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/fields.h"

namespace cm {

class Text;

class InstantiateCash : public Component {
 public:
  InstantiateCash() { wantTicks(TickUpdate); }
  static void Describe(TypeBuilder<InstantiateCash>& t);

  TemplateRef instantiateCash;  // the dropped cash model
  Ref<Text> cashText;           // shows where the last drop lies; none for no readout

  void update() override;

  // Drops the cash model two units above the killed pedestrian.
  void InstantiateCashModel(SceneObject* ragd);

  [[nodiscard]] SceneObject* lastDrop() const { return cash.get(); }

 private:
  Ref<SceneObject> cash;
};

}  // namespace cm
