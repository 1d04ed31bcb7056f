// What every profile readout shares: the label or image on its own object, found when it starts.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/scene_object.h"
#include "platform/ui/ui.h"

namespace cm {

template <class Widget>
class Readout : public Component {
 public:
  void start() override {
    widget_ = object().template getComponent<Widget>();
    refresh();
  }

 protected:
  explicit Readout(bool everyFrame) {
    if (everyFrame) wantTicks(TickUpdate);
  }
  void update() override { refresh(); }
  // Null when the object has no such widget; the readout then shows nothing.
  [[nodiscard]] Widget* widget() const { return widget_.get(); }
  virtual void refresh() = 0;

 private:
  Ref<Widget> widget_;
};

}  // namespace cm
