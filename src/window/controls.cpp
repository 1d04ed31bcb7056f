// Keys by the names the game's key map and components read; mouse and fingers through the same pointer and
// touch dispatch the scenario's click and touch steps use.
#include "window/controls.h"

#include <algorithm>
#include <string>

#include "platform/input/virtual_input.h"

namespace cm {

// Turns SDL events into the key names, pointer, touches and axes held by `Input`. `handle` passes
// keys and clicks on at once but gathers mouse motion, wheel and fingers, which `beforeFrame`
// delivers in one go; it has to run once per frame, after that frame's events. The mode picked by
// `ChoosePointerMode` and stored with `setMode` decides whether the mouse looks around or points,
// so it affects the events that follow.
std::string_view GameKeyName(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) {
    // The view returned points into static storage, so `held_` can keep it after the call;
    // `SDLK_c` gives index 2, "C".
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return letters.substr(static_cast<std::size_t>(key - SDLK_a), 1);
  }
  if (key >= SDLK_0 && key <= SDLK_9) {
    static constexpr std::string_view digits[] = {"Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
                                                  "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9"};
    return digits[key - SDLK_0];
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) {
    static constexpr std::string_view functions[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                     "F7", "F8", "F9", "F10", "F11", "F12"};
    return functions[key - SDLK_F1];
  }
  switch (key) {
    case SDLK_SPACE:
      return "Space";
    case SDLK_ESCAPE:
      return "Escape";
    case SDLK_AC_BACK:
      return "Escape";  // a phone's back key is the game's back key
    case SDLK_RETURN:
      return "Return";
    case SDLK_TAB:
      return "Tab";
    case SDLK_BACKSPACE:
      return "Backspace";
    case SDLK_LSHIFT:
      return "LeftShift";
    case SDLK_RSHIFT:
      return "RightShift";
    case SDLK_LCTRL:
      return "LeftControl";
    case SDLK_RCTRL:
      return "RightControl";
    case SDLK_LALT:
      return "LeftAlt";
    case SDLK_RALT:
      return "RightAlt";
    case SDLK_UP:
      return "UpArrow";
    case SDLK_DOWN:
      return "DownArrow";
    case SDLK_LEFT:
      return "LeftArrow";
    case SDLK_RIGHT:
      return "RightArrow";
    case SDLK_PAGEUP:
      return "PageUp";
    case SDLK_PAGEDOWN:
      return "PageDown";
    default:
      return {};
  }
}

PointerMode ChoosePointerMode(const Input& input, float timeScale, bool freeKeyHeld, bool panelWantsPointer) {
  const bool freed = timeScale < pausedTimeScale || freeKeyHeld || panelWantsPointer;
  PointerMode mode;
  mode.relative = input.cursorLocked && !freed;
  // A hidden free pointer would leave a player clicking blind: whatever hid it, a free one shows.
  mode.shown = !mode.relative;
  return mode;
}

namespace {

// The game's pointer origin is the bottom left.
glm::vec2 GamePoint(float x, float y, glm::ivec2 screen) { return {x, static_cast<float>(screen.y) - y}; }

}  // namespace

void Controls::handle(const SDL_Event& event, Input& input, glm::ivec2 screen) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(event.key, input);
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;  // the finger's own events carry it
      // Relative motion is summed because several events can arrive in one frame; a pointer
      // position simply replaces the one before.
      if (mode_.relative)
        look_ += glm::vec2(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
      else
        input.setPointer(
            GamePoint(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), screen));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which != SDL_TOUCH_MOUSEID) mouseButton(event.button, input, screen);
      break;
    case SDL_MOUSEWHEEL:
      wheel_ += event.wheel.preciseY;
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      finger(event.tfinger, screen);
      break;
    default:
      break;
  }
}

void Controls::key(const SDL_KeyboardEvent& event, Input& input) {
  // Noted ahead of the checks below, and Left Alt still goes on to the game as "LeftAlt".
  if (event.keysym.sym == SDLK_LALT) freeKeyHeld_ = event.state == SDL_PRESSED;
  const std::string_view name = GameKeyName(event.keysym.sym);
  // Auto-repeat is dropped so that holding a key down counts as a single press.
  if (name.empty() || event.repeat) return;
  if (event.state == SDL_PRESSED) {
    input.pressKey(std::string(name));
    // Listed once per name, since two keys can share one: Escape and a phone's back key are both
    // "Escape", and releasing either lets the name go.
    if (std::find(held_.begin(), held_.end(), name) == held_.end()) held_.push_back(name);
  } else {
    std::erase(held_, name);
    input.holdKey(std::string(name), false);
  }
}

// Locked, the buttons are the game's mouse keys (fire, aim); free, the left one points and clicks.
void Controls::mouseButton(const SDL_MouseButtonEvent& event, Input& input, glm::ivec2 screen) {
  const bool down = event.state == SDL_PRESSED;
  std::string_view name;
  if (event.button == SDL_BUTTON_LEFT && !mode_.relative) {
    // The pointer is moved first so that the press or release lands where the button event
    // happened, even with no motion event before it.
    input.setPointer(GamePoint(static_cast<float>(event.x), static_cast<float>(event.y), screen));
    if (down)
      input.pointerPress();
    else
      input.pointerRelease();
    return;
  }
  if (event.button == SDL_BUTTON_LEFT) name = "Mouse0";
  if (event.button == SDL_BUTTON_RIGHT) name = "Mouse1";
  if (event.button == SDL_BUTTON_MIDDLE) name = "Mouse2";
  if (name.empty()) return;
  if (down) {
    input.pressKey(std::string(name));
    if (std::find(held_.begin(), held_.end(), name) == held_.end()) held_.push_back(name);
  } else {
    std::erase(held_, name);
    input.holdKey(std::string(name), false);
  }
}

void Controls::finger(const SDL_TouchFingerEvent& event, glm::ivec2 screen) {
  // Finger id 2005 becomes 105. The base marks a touch as a finger's, which `beforeFrame` relies
  // on to pick out its own entries.
  const int id = fingerIdBase + static_cast<int>(event.fingerId % 1000);
  // SDL gives finger positions as fractions of the window: y 0.25 on a screen 1080 high is 270
  // from the top, so 810 in the game's coordinates.
  const glm::vec2 at =
      GamePoint(event.x * static_cast<float>(screen.x), event.y * static_cast<float>(screen.y), screen);
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [id](const Touch& t) { return t.id == id; });
  if (event.type == SDL_FINGERDOWN) {
    if (it == fingers_.end()) fingers_.push_back({id, at, TouchPhase::Began});
    return;
  }
  // Motion or release of a finger whose press was not recorded is ignored.
  if (it == fingers_.end()) return;
  it->position = at;
  // A finger that went down and moved within one frame still has to go down first.
  if (event.type == SDL_FINGERUP)
    it->phase = TouchPhase::Ended;
  else if (it->phase != TouchPhase::Began)
    it->phase = TouchPhase::Moved;
}

void Controls::beforeFrame(Input& input) {
  // A pressed key is held only for its frame unless the front end holds it again.
  for (std::string_view name : held_) input.holdKey(std::string(name), true);

  // Moving 12 pixels right sets LookX to 1.2. SDL's y grows downwards, hence the minus: 5 pixels
  // up (-5) set LookY to 0.5.
  if (look_ != glm::vec2(0.0f)) {
    input.setAxis(VirtualInput::LookX, look_.x * lookPerPixel);
    input.setAxis(VirtualInput::LookY, -look_.y * lookPerPixel);
    lookSet_ = true;
  } else if (lookSet_) {
    // Zero is written once, on the first frame without motion; after that the axes are left alone,
    // so a value set by another source is not overwritten.
    input.setAxis(VirtualInput::LookX, 0.0f);
    input.setAxis(VirtualInput::LookY, 0.0f);
    lookSet_ = false;
  }
  look_ = glm::vec2(0.0f);
  if (wheel_ != 0.0f) {
    input.setAxis(VirtualInput::ZoomAxis, wheel_ * lookPerPixel);
    wheelSet_ = true;
  } else if (wheelSet_) {
    input.setAxis(VirtualInput::ZoomAxis, 0.0f);
    wheelSet_ = false;
  }
  wheel_ = 0.0f;

  if (!fingers_.empty()) {
    std::vector<Touch> touches = input.touches();  // a scenario's touch stays beside the fingers
    // Last frame's finger entries go first, or each finger still down would be listed twice.
    std::erase_if(touches, [](const Touch& t) { return t.id >= fingerIdBase; });
    touches.insert(touches.end(), fingers_.begin(), fingers_.end());
    input.setTouches(std::move(touches));
    // A lifted finger is delivered once as Ended and then forgotten.
    std::erase_if(fingers_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    // A finger with no event before the next frame is then reported as resting; this also clears
    // Began, so later motion can become Moved.
    for (Touch& t : fingers_) t.phase = TouchPhase::Stationary;
  }
}

}  // namespace cm
