// Mesh renderer: what draws an object's mesh. Nothing is drawn headless; switching it off is what the
// game does to make a marker disappear while its object (and its trigger) stay.
#pragma once

#include <map>
#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/media/camera_math.h"

namespace cm {

class MeshRenderer : public Component {
 public:
  static void Describe(TypeBuilder<MeshRenderer>& t);

  std::string mesh;  // the model's name; empty draws nothing
  // The mesh's box in the object's own axes, standing in for the model's extent when nothing is loaded.
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  glm::vec4 color{0.8f, 0.8f, 0.8f, 1.0f};  // the material's main colour
  std::string material;                     // the material's name, as footsteps and effects read it
  std::string mainTexture;                  // the name of the material's main picture

  // Named float properties of the material, for the effects that animate it.
  void setFloat(const std::string& property, float value) { floats_[property] = value; }
  [[nodiscard]] float getFloat(const std::string& property) const;

  // Drawn this frame: switched on, on an active object, with a mesh.
  [[nodiscard]] bool isVisible() const { return isActiveAndEnabled() && !mesh.empty(); }
  // The world box around the mesh's box as the object is placed, turned and scaled now.
  [[nodiscard]] Bounds worldBounds() const;
  // Drawn and inside the view of some enabled camera: what a renderer's visibility means to gameplay.
  [[nodiscard]] bool seenByAnyCamera() const;

 private:
  std::map<std::string, float, std::less<>> floats_;
};

}  // namespace cm
