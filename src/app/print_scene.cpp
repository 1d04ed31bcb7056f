// Printing a resolved scene without running it.
#include "app/print_scene.h"

#include <exception>
#include <iostream>

#include "app/data_paths.h"
#include "app/runner.h"
#include "game/components.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/scene/resolved_scene.h"
#include "platform/scene/scene_system.h"
#include "platform/setup/engine_components.h"

namespace cm {

// Sets up an engine without ever running a frame or switching scenes: the build list only turns
// the requested name into a file, which ResolvedScene then reads. Exceptions from any step end as
// a message and ExitBadInput.
int PrintScene(const RunOptions& options, const std::string& programPath) {
  try {
    RegisterEngineComponents(ComponentRegistry::Global());
    RegisterGameComponents(ComponentRegistry::Global());
    Engine engine(options.seed);
    InstallEngineSystems(engine);
    const std::string scenes =
        options.scenesDirectory.empty() ? FindScenesDirectory(programPath) : options.scenesDirectory;
    SceneSystem& system = SceneSystem::Of(engine);
    system.loadBuildList(scenes + "/build.json");
    const int index = system.indexOf(options.printScene);
    // A negative index means the name was not found; it must be caught before the cast below,
    // where -1 would become a huge unsigned index.
    if (index < 0) {
      std::cerr << "--print-scene: no scene named \"" << options.printScene << "\" in " << scenes
                << "/build.json\n";
      return ExitBadInput;
    }
    const nlohmann::json scene =
        ResolvedScene(engine, system.buildList()[static_cast<std::size_t>(index)].file);
    // With the replace handler, invalid UTF-8 in a string is written as U+FFFD; the default
    // handler would throw.
    std::cout << scene.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    // Flushing here lets a failed write, such as to a full disk, change the exit status.
    return std::cout.flush() ? ExitOk : ExitBadInput;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return ExitBadInput;
  }
}

}  // namespace cm
