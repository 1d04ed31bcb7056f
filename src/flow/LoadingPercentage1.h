// Loading bar of the load started by TaptoContinue.
#pragma once

#include "flow/LoadingBar.h"

namespace cm {

class LoadingPercentage1 : public LoadingBar {
 public:
  static void Describe(TypeBuilder<LoadingPercentage1>& t) { DescribeBar(t); }

 protected:
  [[nodiscard]] const SceneLoad* load() const override;
};

}  // namespace cm
