// A piece of the engine that plugs into the frame loop (UI pointer dispatch, physics, audio ...).
#pragma once

namespace cm {

class Engine;
class SceneObject;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // Frame step 1, after the front end has fed this frame's input.
  virtual void processInput(Engine&) {}
  // Frame step 4, once per fixed step, after the components' physics-step hooks.
  virtual void fixedStep(Engine&, float /*dt*/) {}
  // Frame step 5, after the GUI pass.
  virtual void afterFrame(Engine&) {}
  // An object is about to be removed (its components still exist).
  virtual void objectRemoved(Engine&, SceneObject&) {}
  // The scene was replaced.
  virtual void sceneChanged(Engine&) {}
};

}  // namespace cm
