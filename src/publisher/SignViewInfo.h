// The seven-day sign-in panel: checks the stored cycle when it starts and builds one tile per day.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component_registry.h"
#include "platform/core/fields.h"
#include "publisher/SignInDate.h"
#include "publisher/UIManagerNuvik.h"

namespace cm {

class SetSignIn;
class SignInItem;

// The designer's optional styling of one tile; only the background and its colour are applied.
struct SignInData {
  std::string Bg;           // picture name; empty keeps the tile's own
  glm::vec4 BgColor{0.0f};  // transparent black keeps the tile's own
  std::string NowBg;
  glm::vec4 NowBgColor{0.0f};
  std::string TextBg;
  std::string TigBg;
  std::string ComBg;
  std::string ComIcon;

  static void DescribeRecord(FieldList<SignInData>& f);
};

// The claim event: (day number 1 to 7, true for today's tile and false for a make-up claim).
struct SignAction {
  std::vector<Ref<SetSignIn>> listeners;                 // wired in the scene
  std::vector<std::function<void(int, bool)>> handlers;  // added by code

  void Invoke(int day, bool today) const;
  static void DescribeRecord(FieldList<SignAction>& f);
};

class SignViewInfo : public UIManagerNuvik {
 public:
  static void Describe(TypeBuilder<SignViewInfo>& t);

  Ref<SceneObject> GroupView;  // carries the panel's canvas group and rectangle
  Ref<Image> MaskBg;
  Ref<SceneObject> ViewBg;
  Ref<SceneObject> Title;
  Ref<SceneObject> CloseBtn;
  Ref<SceneObject> SignInMain;
  Ref<SceneObject> TopSixGroup;  // parent of the tiles of days 1 to 6 (a LayoutGroup lines them up)
  Ref<SceneObject> FinalGroup;   // parent of day 7's tile
  TemplateRef TopSixItem;
  TemplateRef FinalItem;
  std::vector<SignInData> customList;
  SignAction m_Action;

  void start() override;

  void Show();
  void Hide();

  [[nodiscard]] const std::vector<SignInDate>& SignDateList() const { return signDateList_; }
  [[nodiscard]] int SignNum() const { return signNum_; }
  // The tiles in day order, as built; a tile whose template was missing is null.
  [[nodiscard]] std::vector<SignInItem*> tiles() const;

 private:
  void localSignInit();
  void Init();
  void claim(Ref<SignInItem> tile);
  void save();
  [[nodiscard]] bool isToday(const std::string& dateVal) const;

  std::vector<SignInDate> signDateList_;
  int signNum_ = 0;
  std::vector<Ref<SignInItem>> tiles_;
};

}  // namespace cm
