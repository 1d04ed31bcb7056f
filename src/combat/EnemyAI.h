// The enemy attack flag. The gang-enemy component will live in this class; the flag is process-wide
// and works without any enemy in the scene.
#pragma once

namespace cm {

class EnemyAI {
 public:
  // Raised: gang enemies chase and shoot. Survives scene loads; only its writers lower it.
  static inline bool attackNow = false;
};

}  // namespace cm
