// A footstep surface: the name fragments that select it and the clips it plays from a shuffle bag.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "combat/FisherYatesRandom.h"
#include "platform/core/fields.h"
#include "platform/core/ref.h"
#include "platform/media/audio.h"

namespace cm {

struct AudioSurface {
  std::string name;  // the designer's label
  Ref<AudioSource> source;
  std::vector<std::string> TextureOrMaterialNames;  // fragments of a material or texture name
  std::vector<AudioClip> audioClips;

  static void DescribeRecord(FieldList<AudioSurface>& f);

  // One clip of the surface, unless its source still plays the last step; the bag moves on either way.
  void PlayRandomClip();
  // Whether one of the fragments occurs in the name (case-sensitive).
  [[nodiscard]] bool Matches(const std::string& surfaceName) const;

 private:
  std::optional<FisherYatesRandom> randomSource;
};

}  // namespace cm
