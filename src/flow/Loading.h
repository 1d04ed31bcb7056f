// The loading screen asks the host for its icon ad in the top right corner.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class Loading : public Component {
 public:
  static void Describe(TypeBuilder<Loading>&) {}
  void start() override;
};

}  // namespace cm
