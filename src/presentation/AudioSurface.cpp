// Surface selection by name fragment and the shuffled step clips.
#include "presentation/AudioSurface.h"

namespace cm {

void AudioSurface::DescribeRecord(FieldList<AudioSurface>& f) {
  f.field("name", &AudioSurface::name)
      .field("source", &AudioSurface::source)
      .field("TextureOrMaterialNames", &AudioSurface::TextureOrMaterialNames)
      .field("audioClips", &AudioSurface::audioClips);
}

bool AudioSurface::Matches(const std::string& surfaceName) const {
  for (const std::string& fragment : TextureOrMaterialNames)
    if (surfaceName.find(fragment) != std::string::npos) return true;
  return false;
}

void AudioSurface::PlayRandomClip() {
  if (audioClips.empty()) return;
  if (!randomSource) randomSource.emplace();
  const int index = randomSource->Next(static_cast<int>(audioClips.size()));
  AudioSource* player = source.get();
  // A step does not cut off the one before it.
  if (!player || player->isPlaying()) return;
  player->playOneShot(audioClips[static_cast<std::size_t>(index)]);
}

}  // namespace cm
