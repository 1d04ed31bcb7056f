// The character's footstep player: turns a foot's report into a surface and plays one of its steps.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "presentation/AudioSurface.h"

namespace cm {

// On the root of a character whose feet carry FootStepTriggers.
class FootstepPlayer : public Component {
 public:
  static void Describe(TypeBuilder<FootstepPlayer>& t);

  AudioSurface defaultSurface;               // when no custom surface matches
  std::vector<AudioSurface> customSurfaces;  // the first whose fragment occurs in the name wins

  // The dominant texture of the terrain under the character names the surface.
  void StepOnTerrain();
  void StepOnMesh(const std::string& surfaceName);

  // The surface a name selects.
  [[nodiscard]] AudioSurface& SurfaceFor(const std::string& surfaceName);
};

}  // namespace cm
