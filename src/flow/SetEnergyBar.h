// Fills its image to "Energy"; the first run ever tops the energy up.
#pragma once

#include "flow/Readout.h"

namespace cm {

class SetEnergyBar : public Readout<Image> {
 public:
  SetEnergyBar() : Readout(true) {}
  static void Describe(TypeBuilder<SetEnergyBar>& t);

  void start() override;

 protected:
  void refresh() override;
};

}  // namespace cm
