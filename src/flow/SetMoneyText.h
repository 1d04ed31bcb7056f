// Shows "Money", read again every frame.
#pragma once

#include "flow/Readout.h"

namespace cm {

class SetMoneyText : public Readout<Text> {
 public:
  SetMoneyText() : Readout(true) {}
  static void Describe(TypeBuilder<SetMoneyText>& t);

 protected:
  void refresh() override;
};

}  // namespace cm
