// Shows "Rank" when one is stored; otherwise the designed text stays.
#pragma once

#include "flow/Readout.h"

namespace cm {

class SetRankText : public Readout<Text> {
 public:
  SetRankText() : Readout(true) {}
  static void Describe(TypeBuilder<SetRankText>& t);

 protected:
  void refresh() override;
};

}  // namespace cm
