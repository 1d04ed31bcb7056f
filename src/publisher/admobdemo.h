// A placeholder the ad scenes carry: it only says it started.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class admobdemo : public Component {
 public:
  static void Describe(TypeBuilder<admobdemo>& t);
  void start() override;
};

}  // namespace cm
