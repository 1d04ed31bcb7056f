// Surface choice for a step: first matching custom surface, else the default.
#include "presentation/FootstepPlayer.h"

#include "platform/core/engine.h"
#include "platform/media/terrain.h"

namespace cm {

void FootstepPlayer::Describe(TypeBuilder<FootstepPlayer>& t) {
  t.field("defaultSurface", &FootstepPlayer::defaultSurface)
      .field("customSurfaces", &FootstepPlayer::customSurfaces)
      .operation("StepOnTerrain", &FootstepPlayer::StepOnTerrain)
      .operation("StepOnMesh", &FootstepPlayer::StepOnMesh);
}

AudioSurface& FootstepPlayer::SurfaceFor(const std::string& surfaceName) {
  for (AudioSurface& surface : customSurfaces)
    if (surface.Matches(surfaceName)) return surface;
  return defaultSurface;
}

void FootstepPlayer::StepOnTerrain() {
  const glm::vec3 feet = object().position();
  // Scenes hold one terrain at most; without one the step falls to the default surface.
  static const std::string none;
  const Terrain* terrain = engine().findObjectOfType<Terrain>();
  SurfaceFor(terrain ? terrain->DominantTextureAt(feet) : none).PlayRandomClip();
}

void FootstepPlayer::StepOnMesh(const std::string& surfaceName) { SurfaceFor(surfaceName).PlayRandomClip(); }

}  // namespace cm
