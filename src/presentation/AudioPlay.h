// A one-line sound for a button or an animation event: plays its clip once on the object's source.
#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/media/audio.h"

namespace cm {

class AudioPlay : public Component {
 public:
  static void Describe(TypeBuilder<AudioPlay>& t);

  AudioClip Audio_Clip;

  void Audio_Play();
};

}  // namespace cm
