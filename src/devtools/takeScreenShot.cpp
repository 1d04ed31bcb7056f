// The screenshot and freeze keys.
#include "devtools/takeScreenShot.h"

#include <fmt/format.h>

#include "flow/ProfileStore.h"
#include "platform/core/engine.h"

namespace cm {
namespace {

// Polls developer keys once per frame: the capture keys queue a numbered request on the device,
// and two others set the game clock's scale.
constexpr int superSize = 3;
constexpr const char* numberKey = "number";  // the next screenshot's number, kept across runs

}  // namespace

void takeScreenShot::Describe(TypeBuilder<takeScreenShot>& t) {
  t.field("resolution", &takeScreenShot::resolution);
}

std::string takeScreenShot::FileName(const std::string& resolution, int number) {
  return fmt::format("ScreenShot-{}-{}.png", resolution, number);
}

void takeScreenShot::update() {
  Input& input = engine().input();
  if (input.keyDown("G") || input.keyDown("F10")) {
    resolution = fmt::format("{}X{}", engine().screenSize.x, engine().screenSize.y);
    // Read before it is raised: a stored 4 names this capture 4 and leaves 5 for the next one, so
    // names stay distinct across runs.
    const int number = ProfileStore::ReadInt(numberKey);
    engine().device().pendingCaptures.push_back({FileName(resolution, number), superSize});
    ProfileStore::WriteInt(numberKey, number + 1);
  }
  if (input.keyDown("R")) engine().time().timeScale = 0.0f;
  if (input.keyDown("T")) engine().time().timeScale = 1.0f;
}

}  // namespace cm
