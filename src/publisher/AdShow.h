// A button panel of ad commands; the back key asks the host's quit dialog.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class AdShow : public Component {
 public:
  static void Describe(TypeBuilder<AdShow>& t);

  AdShow() { wantTicks(TickUpdate); }

  void start() override;
  void update() override;
  void onDestroy() override;

  void AdCom();
  void AdComtest();
  void AdLoad();
  void AdWin();
  void Adother();
  void AdYscl();
  void AdMore();
  void AdQuit();
  void AdTest();
  void Advideo();
};

}  // namespace cm
