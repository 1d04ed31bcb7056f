// Shows completed / total challenges of the selected mission, read again every frame.
#pragma once

#include "flow/Readout.h"

namespace cm {

class SetValueChallegesCom : public Readout<Text> {
 public:
  SetValueChallegesCom() : Readout(true) {}
  static void Describe(TypeBuilder<SetValueChallegesCom>& t);

 protected:
  void refresh() override;
};

}  // namespace cm
