// Small steps on designer references that the mission components share.
#pragma once

#include "flow/GameManager.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/ui/ui.h"

namespace cm {

// A missing reference makes the step do nothing.
inline void SetShown(const Ref<SceneObject>& object, bool shown) {
  if (SceneObject* o = object.get()) o->setActive(shown);
}

// A HUD canvas shown, or hidden so that it neither draws nor takes touches.
inline void SetCanvasShown(const Ref<SceneObject>& canvas, bool shown) {
  SceneObject* o = canvas.get();
  if (!o) return;
  if (CanvasGroup* group = o->getComponent<CanvasGroup>()) group->setShown(shown);
}

inline void SetLabel(SceneObject* object, const char* text) {
  if (object)
    if (Text* label = object->getComponent<Text>()) label->text = text;
}

// Raised now, or already acted on in this scene.
inline bool MissionCleared() { return GameManager::LevelCleared || GameManager::LevelWon; }

}  // namespace cm
