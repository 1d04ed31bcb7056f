// Shows "Cash" when it starts and whenever a pick-up asks for CashUpdate.
#pragma once

#include "flow/Readout.h"

namespace cm {

class TotalCash : public Readout<Text> {
 public:
  TotalCash() : Readout(false) {}
  static void Describe(TypeBuilder<TotalCash>& t);

  // Re-reads the balance; called by whoever just changed it.
  void CashUpdate() { refresh(); }

 protected:
  void refresh() override;
};

}  // namespace cm
