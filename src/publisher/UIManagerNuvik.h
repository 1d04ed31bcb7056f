// Base of the publisher panels that open with a zoom over a darkening mask.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/ui/ui.h"

namespace cm {

class UIManagerNuvik : public Component {
 public:
  void Init(SceneObject* panel, Image* mask);
  void PanelZoomIn();
  void PanelZoomOut();
  void MaskBgTweenr(bool open);

 private:
  Ref<CanvasGroup> group_;
  Ref<RectTransform> rect_;
  Ref<Image> mask_;
};

}  // namespace cm
