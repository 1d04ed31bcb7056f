// Shows "Cash", read again every frame.
#pragma once

#include "flow/Readout.h"

namespace cm {

class SetCoinsText : public Readout<Text> {
 public:
  SetCoinsText() : Readout(true) {}
  static void Describe(TypeBuilder<SetCoinsText>& t);

 protected:
  void refresh() override;
};

}  // namespace cm
