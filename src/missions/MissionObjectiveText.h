// The objective label that follows the selected mission.
#pragma once

#include "flow/Readout.h"

namespace cm {

class MissionObjectiveText : public Readout<Text> {
 public:
  MissionObjectiveText() : Readout(true) {}
  static void Describe(TypeBuilder<MissionObjectiveText>& t);

 protected:
  void refresh() override;
};

}  // namespace cm
