// Shows the selected mission'\''s objective when it starts.
#pragma once

#include "flow/Readout.h"

namespace cm {

class SetMissionObjective : public Readout<Text> {
 public:
  SetMissionObjective() : Readout(false) {}
  static void Describe(TypeBuilder<SetMissionObjective>& t);

 protected:
  void refresh() override;
};

}  // namespace cm
