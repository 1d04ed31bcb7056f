// Loading bar of the load started when leaving a mission.
#pragma once

#include "flow/LoadingBar.h"

namespace cm {

class LoadingPercentage2 : public LoadingBar {
 public:
  static void Describe(TypeBuilder<LoadingPercentage2>& t) { DescribeBar(t); }

 protected:
  [[nodiscard]] const SceneLoad* load() const override;
};

}  // namespace cm
