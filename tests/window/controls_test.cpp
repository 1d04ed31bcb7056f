// The window's controls: SDL events reach the game under the names its key map reads, held keys stay
// held, the mouse points or looks, fingers become touches, and the pointer is freed when the game pauses.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/core/engine.h"
#include "platform/input/virtual_input.h"
#include "support/harness.h"
#include "window/controls.h"

namespace cm {
namespace {

// Hand-built SDL events go into Controls, and the tests read the result in two places: keys,
// pointer and touches in the engine's Input, and named axes and buttons in VirtualInput. The order
// follows the window's own: handle for the events, beforeFrame once, then an engine frame. State
// that lasts a single frame, such as a press or a lifted finger, is therefore read before the
// engine frame runs. The pointer lock rule is tested apart, by calling ChoosePointerMode on a bare
// Input with no world.
SDL_Event KeyEvent(SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  return e;
}

// GoogleTest builds a new fixture for each test, so no held key, finger or pointer mode carries
// over from one test to the next.
struct ControlsTest : ::testing::Test {
  // One frame with the events given, as the window runs it: events, then the front end's frame input.
  void frame(std::initializer_list<SDL_Event> events = {}) {
    for (const SDL_Event& e : events) controls.handle(e, world->input(), screen);
    // Runs even when no events came in, so an empty frame() shows what outlasts its event and what
    // lapses.
    controls.beforeFrame(world->input());
    world.frames(1);
  }
  // The named axes and buttons; world->input() is the engine's Input beneath them, with key names,
  // pointer and touches.
  VirtualInput& input() { return VirtualInput::Of(world.engine()); }
  TestWorld world;
  Controls controls;
  // Gives the expected positions their scale: finger fractions are multiplied by it, and y is
  // flipped against its height.
  glm::ivec2 screen{640, 480};
};

// Each row presses, holds and releases its key before the next starts, so one key can appear
// twice: Space is checked once as Jump and once as Brake.
TEST_F(ControlsTest, EveryKeyOfTheGamesKeyMapMovesItsAxisOrButtonWhileHeld) {
  struct Case {
    SDL_Keycode key;
    const char* name;
    bool axis;
    // Compared for axis rows only; a button row just needs the button to be down.
    float value;
  } cases[] = {
      {SDLK_w, VirtualInput::Vertical, true, 1.0f},    {SDLK_s, VirtualInput::Vertical, true, -1.0f},
      {SDLK_UP, VirtualInput::Vertical, true, 1.0f},   {SDLK_DOWN, VirtualInput::Throttle, true, -1.0f},
      {SDLK_a, VirtualInput::Horizontal, true, -1.0f}, {SDLK_d, VirtualInput::Horizontal, true, 1.0f},
      {SDLK_LEFT, VirtualInput::Steer, true, -1.0f},   {SDLK_RIGHT, VirtualInput::Steer, true, 1.0f},
      {SDLK_LSHIFT, VirtualInput::Run, false, 1.0f},   {SDLK_SPACE, VirtualInput::Jump, false, 1.0f},
      {SDLK_SPACE, VirtualInput::Brake, false, 1.0f},  {SDLK_f, VirtualInput::EnterVehicle, false, 1.0f},
      {SDLK_c, VirtualInput::Crouch, false, 1.0f},     {SDLK_q, VirtualInput::Aim, false, 1.0f},
      {SDLK_e, VirtualInput::Fire, false, 1.0f},       {SDLK_PAGEUP, VirtualInput::ZoomAxis, true, 1.0f},
  };
  for (const Case& c : cases) {
    frame({KeyEvent(c.key, true)});
    // Still held three frames on: a key pressed once must not be let go after its first frame.
    frame();
    frame();
    if (c.axis)
      EXPECT_EQ(input().axis(c.name), c.value) << GameKeyName(c.key) << " -> " << c.name;
    else
      EXPECT_TRUE(input().button(c.name)) << GameKeyName(c.key) << " -> " << c.name;
    frame({KeyEvent(c.key, false)});
    // Both lookups are made for either kind of row, so after release the name must read as rest
    // whether asked as an axis or as a button. The axis must be exactly zero one frame after the
    // release.
    EXPECT_EQ(input().axis(c.name), 0.0f) << GameKeyName(c.key);
    EXPECT_FALSE(input().button(c.name)) << GameKeyName(c.key);
  }
}

TEST_F(ControlsTest, KeysTheGameReadsByNameArriveUnderThoseNames) {
  struct Case {
    SDL_Keycode key;
    const char* name;
  } cases[] = {
      {SDLK_ESCAPE, "Escape"}, {SDLK_AC_BACK, "Escape"}, {SDLK_g, "G"}, {SDLK_F10, "F10"}, {SDLK_r, "R"},
      {SDLK_t, "T"},           {SDLK_LALT, "LeftAlt"}};
  for (const Case& c : cases) {
    controls.handle(KeyEvent(c.key, true), world->input(), screen);
    // Read before any engine frame, so the press must reach Input inside handle itself.
    EXPECT_TRUE(world->input().keyDown(c.name)) << c.name;
    controls.handle(KeyEvent(c.key, false), world->input(), screen);
    world.frames(1);
    EXPECT_FALSE(world->input().key(c.name)) << c.name;
  }
  EXPECT_TRUE(GameKeyName(SDLK_KP_0).empty());  // keys the game never reads are not passed on
}

TEST_F(ControlsTest, TheMousePointsWhileFreeAndLooksWhileLocked) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 100;
  move.motion.y = 30;
  move.motion.xrel = 20;
  move.motion.yrel = -10;
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.state = SDL_PRESSED;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 100;
  press.button.y = 30;
  // Copied from the press, so button and position match and only the type and state differ.
  SDL_Event release = press;
  release.type = SDL_MOUSEBUTTONUP;
  release.button.state = SDL_RELEASED;

  // Free: the pointer follows, bottom-left origin, and the left button presses it like a click step.
  controls.handle(move, world->input(), screen);
  controls.handle(press, world->input(), screen);
  // SDL counts y down from the top and the game up from the bottom: 480 - 30 = 450.
  EXPECT_EQ(world->input().pointer(), glm::vec2(100, 450));
  EXPECT_TRUE(world->input().pointerDown());
  controls.beforeFrame(world->input());
  // The 20 pixels of motion handled above must not turn the view while the pointer is free.
  EXPECT_EQ(input().axis(VirtualInput::LookX), 0.0f);
  world.frames(1);
  controls.handle(release, world->input(), screen);
  EXPECT_TRUE(world->input().pointerUp());
  world.frames(1);

  // Locked: motion turns the view for the frame it came in and the left button fires.
  controls.setMode({.relative = true, .shown = false});
  frame({move, press});
  EXPECT_FLOAT_EQ(input().axis(VirtualInput::LookX), 20 * Controls::lookPerPixel);
  // SDL's yrel is negative for upward motion, so -10 comes out as a look of +10 pixels' worth.
  EXPECT_FLOAT_EQ(input().axis(VirtualInput::LookY), 10 * Controls::lookPerPixel);
  EXPECT_FALSE(world->input().pointerDown());
  frame();
  // Look lapses in a frame without motion, while Fire holds until the release event.
  EXPECT_EQ(input().axis(VirtualInput::LookX), 0.0f);
  EXPECT_TRUE(input().button(VirtualInput::Fire));
  frame({release});
  EXPECT_FALSE(input().button(VirtualInput::Fire));
}

TEST_F(ControlsTest, FingersBecomeTouchesThatGoDownMoveAndLift) {
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 3;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.75f;
  controls.handle(finger, world->input(), screen);
  controls.beforeFrame(world->input());
  ASSERT_EQ(world->input().touches().size(), 1u);
  const Touch down = world->input().touches()[0];
  EXPECT_EQ(down.phase, TouchPhase::Began);
  // 0.25 * 640 = 160 across, and (1 - 0.75) * 480 = 120 up from the bottom.
  EXPECT_EQ(down.position, glm::vec2(160, 120));
  world.frames(1);

  finger.type = SDL_FINGERMOTION;
  finger.tfinger.x = 0.5f;
  controls.handle(finger, world->input(), screen);
  controls.beforeFrame(world->input());
  ASSERT_EQ(world->input().touches().size(), 1u);
  EXPECT_EQ(world->input().touches()[0].phase, TouchPhase::Moved);
  // Compared with the id given at touch down, not with SDL's 3: it only has to stay the same for
  // the life of the touch.
  EXPECT_EQ(world->input().touches()[0].id, down.id);
  EXPECT_EQ(world->input().touches()[0].position, glm::vec2(320, 120));
  world.frames(1);

  finger.type = SDL_FINGERUP;
  controls.handle(finger, world->input(), screen);
  controls.beforeFrame(world->input());
  ASSERT_EQ(world->input().touches().size(), 1u);
  // A lifted finger stays listed for one frame as Ended, so the game can see the lift; the next
  // beforeFrame drops it.
  EXPECT_EQ(world->input().touches()[0].phase, TouchPhase::Ended);
  world.frames(1);
  controls.beforeFrame(world->input());
  EXPECT_TRUE(world->input().touches().empty());
}

TEST(PointerMode, TheLockHoldsOnlyInFreePlay) {
  struct Case {
    const char* what;
    bool locked, visible;
    float timeScale;
    bool alt, panel;
    bool relative;
  } cases[] = {
      {"menu: free", false, true, 1.0f, false, false, false},
      {"a scene that hid a free pointer still shows it", false, false, 1.0f, false, false, false},
      {"mission on foot: locked looks", true, false, 1.0f, false, false, true},
      {"slow motion still looks", true, false, 0.1f, false, false, true},
      {"paused: freed", true, false, 1e-5f, false, false, false},
      {"a panel or popup up (game over, a phone call, driving): freed", true, false, 1.0f, false, true,
       false},
      {"Left Alt frees it", true, false, 1.0f, true, false, false},
  };
  // The time scale rows leave a gap: 0.1 must keep the lock and 1e-5 must free it, with the exact
  // limit between them left open.
  for (const Case& c : cases) {
    Input input;
    input.cursorLocked = c.locked;
    input.cursorVisible = c.visible;
    const PointerMode mode = ChoosePointerMode(input, c.timeScale, c.alt, c.panel);
    EXPECT_EQ(mode.relative, c.relative) << c.what;
    // The pointer is shown exactly when it is not locked, so cursorVisible = false alone does not
    // hide it, as the second row checks.
    EXPECT_EQ(mode.shown, !c.relative) << c.what;
  }
}

}  // namespace
}  // namespace cm
