// A waypoint marker for the scene editor; the running game ignores it.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class WaypointGizmos : public Component {
 public:
  static void Describe(TypeBuilder<WaypointGizmos>& t) {
    t.field("wayPointName", &WaypointGizmos::wayPointName).field("wayPointOn", &WaypointGizmos::wayPointOn);
  }

  std::string wayPointName;  // the icon's file name
  bool wayPointOn = true;
};

}  // namespace cm
