// One day's tile of the sign-in panel; setting a property updates the tile at once.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/ui/ui.h"

namespace cm {

class SignInItem : public Component {
 public:
  static void Describe(TypeBuilder<SignInItem>& t);

  Ref<SceneObject> ItemBg;  // carries an image
  Ref<SceneObject> ItemNowBg;
  Ref<SceneObject> ItemIcon;
  Ref<SceneObject> ItemTigGroup;  // the tip that invites a tap
  Ref<Text> ItemTigText;
  Ref<SceneObject> ItemTextGroup;
  Ref<Text> ItemText;  // the day label
  Ref<SceneObject> ItemComGroup;
  Ref<SceneObject> ItemComIcon;  // the mark of a claimed day
  Ref<Text> ItemNumText;         // the reward figure as designed

  [[nodiscard]] int index() const { return index_; }
  void setIndex(int v);
  [[nodiscard]] int num() const { return num_; }
  void setNum(int v);
  [[nodiscard]] bool isClick() const { return isClick_; }
  void setIsClick(bool v);
  [[nodiscard]] bool isNow() const { return isNow_; }
  void setIsNow(bool v);
  [[nodiscard]] bool isRepair() const { return isRepair_; }
  void setIsRepair(bool v) { isRepair_ = v; }
  [[nodiscard]] bool isSignIn() const { return isSignIn_; }
  void setIsSignIn(bool v);
  [[nodiscard]] std::string Bg() const;
  void setBg(const std::string& picture);
  [[nodiscard]] glm::vec4 BgColor() const;
  void setBgColor(glm::vec4 color);

  [[nodiscard]] Button* button() const;

 private:
  int index_ = 0;
  int num_ = 0;
  bool isClick_ = false;
  bool isNow_ = false;
  bool isRepair_ = false;
  bool isSignIn_ = false;
};

}  // namespace cm
