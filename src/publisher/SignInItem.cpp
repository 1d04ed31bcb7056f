// Tile state shown through its parts; the log lines keep the panel's own wording.
#include "publisher/SignInItem.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace cm {
namespace {

// Turns each property written to a sign-in tile into what the tile shows, and remembers the value
// for the getters. The setters overlap: setIsSignIn and setIsClick both switch the tap tip and the
// reward figure, so the later call decides what is seen, and setIsNow also overwrites the repair
// flag. Callers must therefore keep to a fixed order. A part that is not wired is skipped, while
// the remembered value still changes.
const char* Flag(bool v) { return v ? "True" : "False"; }

void SetActive(const Ref<SceneObject>& object, bool active) {
  if (SceneObject* o = object.get()) o->setActive(active);
}

void SetActive(const Ref<Text>& text, bool active) {
  if (Text* t = text.get()) t->object().setActive(active);
}

}  // namespace

void SignInItem::Describe(TypeBuilder<SignInItem>& t) {
  t.field("ItemBg", &SignInItem::ItemBg)
      .field("ItemNowBg", &SignInItem::ItemNowBg)
      .field("ItemIcon", &SignInItem::ItemIcon)
      .field("ItemTigGroup", &SignInItem::ItemTigGroup)
      .field("ItemTigText", &SignInItem::ItemTigText)
      .field("ItemTextGroup", &SignInItem::ItemTextGroup)
      .field("ItemText", &SignInItem::ItemText)
      .field("ItemComGroup", &SignInItem::ItemComGroup)
      .field("ItemComIcon", &SignInItem::ItemComIcon)
      .field("ItemNumText", &SignInItem::ItemNumText);
}

Button* SignInItem::button() const { return object().getComponent<Button>(); }

void SignInItem::setIndex(int v) {
  index_ = v;
  if (Text* t = ItemText.get()) t->text = "第" + std::to_string(v) + "天";
}

void SignInItem::setNum(int v) {
  num_ = v;
  if (Text* t = ItemNumText.get()) t->text = std::to_string(v);
}

void SignInItem::setIsClick(bool v) {
  isClick_ = v;
  SetActive(ItemTigGroup, v);
  SetActive(ItemNumText, v);
  // The button's state follows the flag, but claim() tests the flag itself.
  if (Button* b = button()) b->interactable = v;
  const SceneObject* tip = ItemTigGroup.get();
  Log::Write(std::string("点击") + Flag(v) + " :" + Flag(tip && tip->activeSelf()));
}

void SignInItem::setIsNow(bool v) {
  isNow_ = v;
  SetActive(ItemNowBg, v);
  SetActive(ItemBg, !v);
  Log::Write(std::string("是否是今日") + Flag(v));
  if (Text* t = ItemTigText.get()) t->text = std::string("点击") + (v ? "签到" : "补签");
  // Any day other than today becomes a make-up day here, so a setIsRepair call made earlier is
  // lost.
  isRepair_ = !v;
}

// With false this brings back the tip and the reward figure, even on a day that cannot be claimed
// yet; a setIsClick(false) has to follow to hide them again.
void SignInItem::setIsSignIn(bool v) {
  Log::Write(std::string("这里么？？？") + Flag(v));
  SetActive(ItemComGroup, v);
  SetActive(ItemTigGroup, !v);
  SetActive(ItemNumText, !v);
  isSignIn_ = v;
}

std::string SignInItem::Bg() const {
  const SceneObject* bg = ItemBg.get();
  const Image* image = bg ? bg->getComponent<Image>() : nullptr;
  return image ? image->sprite : std::string();
}

void SignInItem::setBg(const std::string& picture) {
  if (SceneObject* bg = ItemBg.get())
    if (Image* image = bg->getComponent<Image>()) image->sprite = picture;
}

// A missing image reads as transparent black, the same value that means "keep the tile's own" in
// SignInData.
glm::vec4 SignInItem::BgColor() const {
  const SceneObject* bg = ItemBg.get();
  const Image* image = bg ? bg->getComponent<Image>() : nullptr;
  return image ? image->color : glm::vec4(0.0f);
}

void SignInItem::setBgColor(glm::vec4 color) {
  if (SceneObject* bg = ItemBg.get())
    if (Image* image = bg->getComponent<Image>()) image->color = color;
}

}  // namespace cm
