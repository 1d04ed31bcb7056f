// The icon-ad corner: shown only when the channel asked for the ad icon.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class AdShowIcon : public Component {
 public:
  static void Describe(TypeBuilder<AdShowIcon>& t);

  void start() override;
  void ChengeShow(bool show);
};

}  // namespace cm
