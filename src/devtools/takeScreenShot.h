// Developer keys: a screenshot at three times the screen's size, and freezing or resuming the game clock.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace cm {

class takeScreenShot : public Component {
 public:
  static void Describe(TypeBuilder<takeScreenShot>& t);
  takeScreenShot() { wantTicks(TickUpdate); }

  std::string resolution;  // the last one used in a file name, e.g. "1280X720"

  void update() override;

  // "ScreenShot-1280X720-0.png"; the front end that draws puts it in the app's writable folder.
  [[nodiscard]] static std::string FileName(const std::string& resolution, int number);
};

}  // namespace cm
