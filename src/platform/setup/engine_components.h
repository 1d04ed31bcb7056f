// The engine's own component types and frame-loop systems, in one list each.
#pragma once

namespace cm {

class ComponentRegistry;
class Engine;

void RegisterEngineComponents(ComponentRegistry& registry);
// Adds each engine system the engine does not have yet: UI dispatch, audio clock and record, physics,
// navigation.
void InstallEngineSystems(Engine& engine);

}  // namespace cm
