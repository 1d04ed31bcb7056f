// A distance readout for the scene designer: how far each listed vehicle is from this object.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class TrafficControler : public Component {
 public:
  static void Describe(TypeBuilder<TrafficControler>& t);
  TrafficControler();

  std::vector<Ref<SceneObject>> Vehicles;
  std::vector<float> dist;  // sized by the designer, one entry per vehicle

  void update() override;
};

}  // namespace cm
