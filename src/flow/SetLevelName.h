// Shows the selected mission'\''s name when it starts.
#pragma once

#include "flow/Readout.h"

namespace cm {

class SetLevelName : public Readout<Text> {
 public:
  SetLevelName() : Readout(false) {}
  static void Describe(TypeBuilder<SetLevelName>& t);

 protected:
  void refresh() override;
};

}  // namespace cm
