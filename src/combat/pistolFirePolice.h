// The hostile-fire alarm. The shooter component will live in this class; the alarm is process-wide and
// works without any shooter in the scene.
#pragma once

namespace cm {

class pistolFirePolice {
 public:
  // Raised: hostile shooters open fire. Survives scene loads; only its writers lower it.
  static inline bool startFiring = false;
};

}  // namespace cm
