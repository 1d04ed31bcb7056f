// The picture registry: plain storage, one entry per name.
#include "platform/media/pictures.h"

#include "platform/core/engine.h"

namespace cm {

// Keeps pictures by name in an engine system that Of creates on first use. put checks and stores
// the bytes under a fresh version number, and find hands out a pointer into the map.
Pictures& Pictures::Of(Engine& engine) {
  Pictures* system = engine.system<Pictures>();
  if (!system) system = &engine.addSystem<Pictures>();
  return *system;
}

bool Pictures::put(const std::string& name, int width, int height, std::vector<std::uint8_t> rgba) {
  // The sign checks come before the casts, which would turn a negative size into a huge one. A 2 x
  // 3 picture needs exactly 24 bytes; a refusal leaves the stored picture as it was.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return false;
  Picture& picture = pictures_[name];
  picture.width = width;
  picture.height = height;
  picture.rgba = std::move(rgba);
  // One counter serves every name, so a picture removed and put again still gets a higher version
  // than before.
  picture.version = nextVersion_++;
  return true;
}

const Picture* Pictures::find(std::string_view name) const {
  // The returned pointer stays good while other names come and go, but not past this name's
  // removal.
  auto found = pictures_.find(name);
  return found == pictures_.end() ? nullptr : &found->second;
}

bool Pictures::remove(std::string_view name) {
  auto found = pictures_.find(name);
  if (found == pictures_.end()) return false;
  pictures_.erase(found);
  return true;
}

}  // namespace cm
