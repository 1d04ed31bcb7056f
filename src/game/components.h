// Registers every gameplay component type with the engine's component registry.
#pragma once

namespace cm {
class ComponentRegistry;
void RegisterGameComponents(ComponentRegistry& registry);
}  // namespace cm
