// Hit testing over the canvases and click dispatch from touches and the pointer.
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/input/on_screen_controls.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_widgets.h"

namespace cm {
namespace {

// Graphics of the subtree in drawing order; scroll areas cut off children outside their rectangle.
void CollectHittable(const SceneObject& object, glm::vec2 point, std::vector<Graphic*>& out) {
  // An inactive object hides its whole subtree, so the children aren't visited either.
  if (!object.activeSelf()) return;
  // Parents go in before their children and siblings in order, so the last entry is the one drawn
  // on top.
  for (auto* g : object.getComponents<Graphic>())
    if (g->takesRaycasts()) out.push_back(g);
  // This comes after the object's own graphics are collected, so a scroll area cuts off only its
  // descendants. Nested areas each apply their own test on the way down.
  if (auto* scroll = object.getComponent<ScrollRect>(); scroll && scroll->isActiveAndEnabled())
    if (!PlacementContains(PlacementOf(object), point)) return;
  for (auto* child : object.children()) CollectHittable(*child, point, out);
}

// The nearest active button wins, starting at the graphic's own object, so a label inside a button
// finds that button. Interactability isn't asked here: a button that can't be pressed still takes
// the press instead of passing it to one further up.
Button* HandlerOf(const Graphic& graphic) {
  for (const SceneObject* o = &graphic.object(); o; o = o->parent())
    for (auto* b : o->getComponents<Button>())
      if (b->isActiveAndEnabled()) return b;
  return nullptr;
}

// Runs separately from the button search, so a single press can reach both a button and a control.
OnScreenControl* ControlOf(const Graphic& graphic) {
  for (const SceneObject* o = &graphic.object(); o; o = o->parent())
    for (auto* c : o->getComponents<OnScreenControl>())
      if (c->isActiveAndEnabled()) return c;
  return nullptr;
}

}  // namespace

// Collects each root canvas from the top one down and walks its graphics backwards, so the first
// graphic that passes is the top-most one. Nested canvases aren't started from here; their
// graphics come in through the root's subtree.
Graphic* RaycastUi(Engine& engine, glm::vec2 screenPoint) {
  std::vector<Canvas*> canvases;
  for (auto* c : engine.findObjectsOfType<Canvas>())
    if (c->isActiveAndEnabled() && c->isRootCanvas()) canvases.push_back(c);
  // Stable: equal sort orders keep creation order, later on top.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<Graphic*> graphics;
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    graphics.clear();
    CollectHittable((*it)->object(), screenPoint, graphics);
    for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
      const SceneObject& o = (*g)->object();
      // A graphic that fails either test is skipped and the search goes on below it. One that
      // passes ends the search even if it has no button, so a plain panel covers the buttons
      // behind it.
      if (CanvasGroup::AllowsRaycasts(o) && PlacementContains(PlacementOf(o), screenPoint)) return *g;
    }
  }
  return nullptr;
}

bool IsPointerOverUi(Engine& engine, glm::vec2 screenPoint) { return RaycastUi(engine, screenPoint); }

Button* ButtonAt(Engine& engine, glm::vec2 screenPoint) {
  Graphic* hit = RaycastUi(engine, screenPoint);
  return hit ? HandlerOf(*hit) : nullptr;
}

// A leftover press or hold with the same id is cleared first, and its control gets pointerUp, so
// one finger can't hold two controls at once.
void UiSystem::press(Engine& engine, int pointer, glm::vec2 at) {
  std::erase_if(presses_, [pointer](const Press& p) { return p.pointer == pointer; });
  std::erase_if(held_, [pointer](const Hold& h) {
    if (h.pointer != pointer) return false;
    if (OnScreenControl* c = h.control.get()) c->pointerUp();
    return true;
  });
  Graphic* hit = RaycastUi(engine, at);
  if (!hit) return;
  if (Button* b = HandlerOf(*hit)) presses_.push_back({pointer, Ref<Button>(b)});
  if (OnScreenControl* c = ControlOf(*hit)) {
    held_.push_back({pointer, Ref<OnScreenControl>(c)});
    c->pointerDown(at);
  }
}

// The finger's position isn't tested against the control: it keeps getting drags outside its
// rectangle. Button presses ignore movement.
void UiSystem::drag(int pointer, glm::vec2 at) {
  for (const Hold& h : held_)
    if (h.pointer == pointer)
      if (OnScreenControl* c = h.control.get()) c->pointerDrag(at);
}

// The control gets the final position before it is let go, so the last stretch of movement isn't
// lost.
void UiSystem::release(Engine& engine, int pointer, glm::vec2 at) {
  std::erase_if(held_, [pointer, at](const Hold& h) {
    if (h.pointer != pointer) return false;
    if (OnScreenControl* c = h.control.get()) {
      c->pointerDrag(at);
      c->pointerUp();
    }
    return true;
  });
  auto it = std::find_if(presses_.begin(), presses_.end(),
                         [pointer](const Press& p) { return p.pointer == pointer; });
  if (it == presses_.end()) return;
  // The pointer is taken out first because erasing the entry invalidates the iterator. A removed
  // button gives null here.
  Button* pressed = it->button.get();
  presses_.erase(it);
  // The release must hit the same button as the press: pressing A and lifting over B clicks
  // neither, while sliding off A and back clicks A.
  if (pressed && ButtonAt(engine, at) == pressed && pressed->isInteractable()) pressed->click();
}

void UiSystem::processInput(Engine& engine) {
  const Input& input = engine.input();
  // Copy: a click handler may feed input for the next frame.
  const std::vector<Touch> touches = input.touches();
  for (const auto& t : touches) {
    if (t.phase == TouchPhase::Began) press(engine, t.id, t.position);
    if (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary) drag(t.id, t.position);
    if (t.phase == TouchPhase::Ended) release(engine, t.id, t.position);
  }
  const glm::vec2 pointer = input.pointer();
  const bool down = input.pointerDown(), up = input.pointerUp();
  // Press comes before release, so a click that goes down and up within one frame still finds its
  // own press.
  if (down) press(engine, mousePointer, pointer);
  // On the frame of the press the control already got this position through pointerDown.
  if (input.pointerHeld() && !down) drag(mousePointer, pointer);
  if (up) release(engine, mousePointer, pointer);
  // A finger that vanished without lifting (the front end lost it) lets its control go.
  std::erase_if(held_, [&](const Hold& h) {
    // A touch counts as gone when its id isn't in this frame's list, the pointer when it is
    // neither held nor just released. Normal releases were already removed above, so pointerUp
    // isn't sent twice.
    const bool gone =
        h.pointer == mousePointer
            ? !input.pointerHeld() && !up
            : std::none_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.id == h.pointer; });
    if (gone)
      if (OnScreenControl* c = h.control.get()) c->pointerUp();
    return gone;
  });
}

}  // namespace cm
