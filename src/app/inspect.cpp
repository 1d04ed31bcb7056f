// Reading the live scene for scenarios and dumps.
#include "app/inspect.h"

#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/ui/ui.h"

namespace cm {

// Reads the live scene without changing it, so scenario steps can aim taps and check labels, and a
// run can leave a dump behind. The lookups answer with an empty optional or an empty string when
// the object lacks the component or nothing is hit, and the caller decides whether that is a
// failure. The dump walks the engine's object list once and turns each object into one JSON entry.
std::optional<glm::vec2> UiCenterOf(SceneObject& object) {
  RectTransform* rect = object.getComponent<RectTransform>();
  if (!rect) return std::nullopt;
  return rect->screenPoint();
}

std::string DescribeUiHit(Engine& engine, glm::vec2 point) {
  // The button is asked for first: where both a button and a graphic take the point, the button's
  // path is the answer.
  if (Button* button = ButtonAt(engine, point)) return button->object().path();
  if (Graphic* graphic = RaycastUi(engine, point)) return graphic->object().path();
  return {};
}

std::optional<std::string> UiTextOf(SceneObject& object) {
  if (Text* label = object.getComponent<Text>()) return label->text;
  return std::nullopt;
}

namespace {
// Vectors become plain arrays: three numbers for positions, angles and scales, four in the order
// r, g, b, a for colours.
nlohmann::json Vec(glm::vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }
nlohmann::json Vec(glm::vec4 v) { return nlohmann::json::array({v.r, v.g, v.b, v.a}); }
}  // namespace

nlohmann::json DumpScene(Engine& engine) {
  nlohmann::json out = nlohmann::json::array();
  for (SceneObject* object : engine.allObjects()) {
    nlohmann::json entry;
    entry["path"] = object->path();
    entry["name"] = object->name();
    entry["tag"] = object->tag();
    entry["layer"] = object->layer();
    entry["active"] = object->activeInHierarchy();
    entry["position"] = Vec(object->position());
    // Rotations as scene files write them (Euler degrees, each in [0, 360)); world values, then local.
    entry["rotation"] = Vec(EulerAngles(object->rotation()));
    entry["localRotation"] = Vec(EulerAngles(object->localRotation()));
    entry["scale"] = Vec(object->lossyScale());
    entry["localScale"] = Vec(object->localScale());
    nlohmann::json components = nlohmann::json::array();
    for (const auto& c : object->components()) components.push_back(c->typeName());
    entry["components"] = components;
    // The keys from here on exist only when the object has the component, so a reader of the dump
    // must test for them.
    if (Text* label = object->getComponent<Text>()) {
      entry["text"] = label->text;
      entry["textColor"] = Vec(label->color);
    }
    if (Image* image = object->getComponent<Image>()) {
      entry["fill"] = image->fillAmount;
      entry["color"] = Vec(image->color);
    }
    if (CanvasGroup* group = object->getComponent<CanvasGroup>()) {
      entry["alpha"] = group->alpha;
      entry["interactable"] = group->interactable;
      entry["blocksInput"] = group->blocksRaycasts;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace cm
