// The shape every loading bar shares: an image filled to a scene load's progress and a percentage label.
#pragma once

#include <memory>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui.h"

namespace cm {

class LoadingBar : public Component {
 public:
  LoadingBar() { wantTicks(TickUpdate); }

  Ref<Text> _MyText;

  void start() override;
  void update() override;

 protected:
  template <class C>
  static void DescribeBar(TypeBuilder<C>& t) {
    t.template field<Ref<Text>>("_MyText", &C::_MyText);
  }
  // The load this bar follows; null while there is none.
  [[nodiscard]] virtual const SceneLoad* load() const = 0;
};

}  // namespace cm
