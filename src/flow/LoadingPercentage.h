// Loading bar of the load started by MenuManger.
#pragma once

#include "flow/LoadingBar.h"

namespace cm {

class LoadingPercentage : public LoadingBar {
 public:
  static void Describe(TypeBuilder<LoadingPercentage>& t) { DescribeBar(t); }

 protected:
  [[nodiscard]] const SceneLoad* load() const override;
};

}  // namespace cm
