// Panel zoom and mask fade on real time, so a paused game still opens and closes its panels.
#include "publisher/UIManagerNuvik.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/ui_tweens.h"

namespace cm {

// Opens and closes a panel with a zoom and fades the mask behind it. Init must run first, since
// without its references every animation returns at once. The zoom reaches the panel through its
// CanvasGroup, so a panel without one is not animated. Zoom and fade are separate calls that the
// caller pairs.
void UIManagerNuvik::Init(SceneObject* panel, Image* mask) {
  Log::Write("执行？？？");
  group_ = panel ? Ref<CanvasGroup>(panel->getComponent<CanvasGroup>()) : Ref<CanvasGroup>();
  rect_ = panel ? Ref<RectTransform>(panel->getComponent<RectTransform>()) : Ref<RectTransform>();
  mask_ = Ref<Image>(mask);
}

void UIManagerNuvik::PanelZoomIn() {
  CanvasGroup* group = group_.get();
  if (!group) return;
  SceneObject& panel = group->object();
  panel.setActive(true);
  panel.setLocalScale(glm::vec3(0.0f));
  // Grows from nothing past full size to 1.1, dips to 0.95 and settles at 1.
  UiTweens::Of(engine()).scale(panel, {{1.1f, 0.2f}, {0.95f, 0.1f}, {1.0f, 0.05f}}, TweenClock::Real);
}

void UIManagerNuvik::PanelZoomOut() {
  CanvasGroup* group = group_.get();
  if (!group) return;
  SceneObject& panel = group->object();
  panel.setLocalScale(glm::vec3(1.0f));
  Ref<SceneObject> handle(&panel);
  UiTweens::Of(engine()).scale(panel, {{0.0f, 0.15f}}, TweenClock::Real, [handle] {
    if (SceneObject* p = handle.get()) {
      // Back to full size before hiding, so that whoever activates the panel without the zoom does
      // not find it shrunk to nothing.
      p->setLocalScale(glm::vec3(1.0f));
      p->setActive(false);
    }
  });
}

void UIManagerNuvik::MaskBgTweenr(bool open) {
  Image* mask = mask_.get();
  if (!mask) return;
  if (open) {
    mask->object().setActive(true);
    mask->color = {0.0f, 0.0f, 0.0f, 0.0f};
    UiTweens::Of(engine()).alpha(*mask, {{0.5f, 0.2f}}, TweenClock::Real);
  } else {
    // Starts from the darkness the opening fade ends on, even if that fade was cut short.
    mask->color = {0.0f, 0.0f, 0.0f, 0.5f};
    Ref<Image> handle(mask);
    UiTweens::Of(engine()).alpha(*mask, {{0.0f, 0.2f}}, TweenClock::Real, [handle] {
      if (Image* m = handle.get()) m->object().setActive(false);
    });
  }
}

}  // namespace cm
