// Writing the live scene out for scenarios, tests and designers.
#include "app/scene_dump.h"

#include "platform/core/engine.h"
#include "platform/core/rotation_math.h"
#include "platform/media/animator.h"
#include "platform/render/font_coverage.h"
#include "platform/ui/gui_labels.h"
#include "platform/ui/ui.h"

namespace cm {
namespace {

using Json = nlohmann::json;

Json Vec(glm::vec2 v) { return Json::array({v.x, v.y}); }
Json Vec(glm::vec3 v) { return Json::array({v.x, v.y, v.z}); }
// Written as red, green, blue, alpha; the callers here pass text and image colours.
Json Vec(glm::vec4 v) { return Json::array({v.r, v.g, v.b, v.a}); }
// Lower corner first, then size, not two corners: a box from (10, 20) to (110, 70) becomes [10,
// 20, 100, 50].
Json Rect(const UiRect& r) { return Json::array({r.min.x, r.min.y, r.size.x, r.size.y}); }

// Without a font the answer is JSON null, which keeps "not checked" apart from false, "a glyph is
// missing".
Json Glyphs(const FontCoverage* font, std::string_view text) {
  return font ? Json(font->covers(text)) : Json();
}

// Where the rectangle sits in its parent, and the box it covers on screen (pixels, origin bottom left,
// as touches are given).
Json RectOf(const RectTransform& rect) {
  // Each inner pair starts with a string, so the JSON library builds an object from this list, not
  // an array of arrays.
  return {{"anchorMin", Vec(rect.anchorMin)},
          {"anchorMax", Vec(rect.anchorMax)},
          {"anchoredPosition", Vec(rect.anchoredPosition)},
          {"sizeDelta", Vec(rect.sizeDelta)},
          {"size", Vec(rect.rect().size)},
          {"pivot", Vec(rect.pivot)},
          {"screen", Rect(rect.screenRect())}};
}

Json AnimatorOf(const Animator& animator) {
  // Created as an array, and the parameters below as an object, so an animator with none writes []
  // and {} instead of null.
  Json layers = Json::array();
  // One index serves both the controller's layer definitions and the animator's running state, so
  // the two must keep the same order.
  for (int i = 0; i < animator.layerCount(); ++i)
    layers.push_back({{"name", animator.controller.layers[static_cast<std::size_t>(i)].name},
                      {"state", animator.currentStateName(i)},
                      {"weight", animator.layerWeight(i)}});
  Json parameters = Json::object();
  for (const AnimatorParameterDef& p : animator.controller.parameters) {
    // The parameter's declared type picks the getter, and with it the JSON type: number, or
    // true/false for both bools and triggers.
    switch (p.type) {
      case AnimatorParameterType::Float:
        parameters[p.name] = animator.getFloat(p.name);
        break;
      case AnimatorParameterType::Int:
        parameters[p.name] = animator.getInteger(p.name);
        break;
      case AnimatorParameterType::Bool:
      case AnimatorParameterType::Trigger:
        parameters[p.name] = animator.getBool(p.name);
        break;
    }
  }
  // The top-level state repeats layer 0 for short checks; with no layers it is an empty string.
  return {{"state", animator.layerCount() > 0 ? animator.currentStateName(0) : std::string()},
          {"layers", layers},
          {"parameters", parameters}};
}

}  // namespace

Json DumpScene(Engine& engine, const FontCoverage* font) {
  // Fetched once, ahead of the loop, so every object is matched against the same set of labels.
  const auto labels = GuiLabels::Of(engine).labels();
  Json out = Json::array();
  for (SceneObject* object : engine.allObjects()) {
    Json entry;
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
    Json components = Json::array();
    for (const auto& c : object->components())
      components.push_back({{"type", c->typeName()}, {"enabled", c->enabled()}});
    entry["components"] = components;
    // From here on a key is written only if the object has the matching component, so a missing
    // key means no such component.
    if (const RectTransform* rect = object->getComponent<RectTransform>()) entry["rect"] = RectOf(*rect);
    if (Text* label = object->getComponent<Text>()) {
      entry["text"] = label->text;
      entry["textColor"] = Vec(label->color);
      entry["glyphsInFont"] = Glyphs(font, label->text);
    }
    // Labels are matched by owner, and one object may have several. A label whose owner is gone
    // matches no object and is left out of the dump.
    Json drawn = Json::array();
    for (const GuiLabel& label : labels)
      if (label.owner.get() == object)
        drawn.push_back({{"text", label.text},
                         {"screen", Rect(label.rect)},
                         {"fontSize", label.fontSize},
                         {"glyphsInFont", Glyphs(font, label.text)}});
    // Left out when empty, unlike "components", which is written even as [].
    if (!drawn.empty()) entry["guiLabels"] = drawn;
    if (Image* image = object->getComponent<Image>()) {
      entry["fill"] = image->fillAmount;
      entry["color"] = Vec(image->color);
    }
    if (CanvasGroup* group = object->getComponent<CanvasGroup>()) {
      entry["alpha"] = group->alpha;
      entry["interactable"] = group->interactable;
      entry["blocksInput"] = group->blocksRaycasts;
    }
    if (const Animator* animator = object->getComponent<Animator>())
      entry["animator"] = AnimatorOf(*animator);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace cm
