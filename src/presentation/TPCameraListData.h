// The named framings a scene's third-person camera chooses from.
#pragma once

#include <string>
#include <vector>

#include "platform/core/fields.h"
#include "presentation/TPCameraState.h"

namespace cm {

// A fresh list holds one state, "Default". The camera reads the entries and never changes them.
struct TPCameraListData {
  static void DescribeRecord(FieldList<TPCameraListData>& f);

  std::string Name;
  std::vector<TPCameraState> tpCameraStates{TPCameraState("Default")};
};

}  // namespace cm
