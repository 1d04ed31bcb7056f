// Headless runs: the game loop at a fixed frame time, scenario steps applied at their moments.
#include "app/runner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/data_paths.h"
#include "app/input_files.h"
#include "app/inspect.h"
#include "app/offscreen_front_end.h"
#include "app/run_outputs.h"
#include "app/scenario.h"
#include "app/scene_dump.h"
#include "game/components.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/process_flags.h"
#include "platform/host/desktop_host.h"
#include "platform/kits/character/character_camera.h"
#include "platform/kits/vehicles/drive_state.h"
#include "platform/kits/vehicles/vehicle_controller.h"
#include "platform/kits/vehicles/vehicle_user.h"
#include "platform/navigation/navigation_system.h"
#include "platform/profile/active_profile.h"
#include "platform/profile/profile_database.h"
#include "platform/render/font_coverage.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_system.h"
#include "platform/setup/engine_components.h"
#include "platform/ui/ui_canvas.h"

namespace cm {
namespace {

using Json = nlohmann::json;

// Fails the run with status 1 (an expectation) or 2 (a step that cannot be carried out).
struct StepFailure {
  int status;
  std::string message;
};

// Converts a step's argument for a component operation. Integers are tested before numbers in
// general, because is_number is true for both and 3 would otherwise arrive as 3.0. Null, arrays
// and objects give an empty Value.
Value ToValue(const Json& arg) {
  if (arg.is_boolean()) return arg.get<bool>();
  if (arg.is_number_integer()) return arg.get<int>();
  if (arg.is_number()) return arg.get<float>();
  if (arg.is_string()) return arg.get<std::string>();
  return {};
}

class HeadlessRun {
 public:
  // The options, engine, log and front end are kept by reference and must outlive this object; the
  // steps and the receiver name are owned.
  HeadlessRun(const RunOptions& options, Engine& engine, std::vector<ScenarioStep> steps,
              std::string receiver, const LogCapture& log, FrontEnd& frontEnd)
      : options_(options),
        engine_(engine),
        frontEnd_(frontEnd),
        steps_(std::move(steps)),
        receiver_(std::move(receiver)),
        log_(log) {}

  // One pass of the loop: the steps that are due, then one frame. An exit status once the run is over.
  std::optional<int> step() {
    const bool limited = options_.seconds || options_.frames;
    // Without a scenario or a limit, a run shows ten seconds of the game.
    const bool tenSeconds = steps_.empty() && !limited && !frontEnd_.runsUntilClosed();
    const double seconds = options_.seconds ? *options_.seconds : (tenSeconds ? 10.0 : -1.0);
    if (options_.frames && frame_ >= *options_.frames) return ExitOk;
    if (seconds >= 0.0 && time_ + 1e-9 >= seconds) return ExitOk;
    // A steer that arrives lets the steps after it run in the same frame, and one of them may steer.
    while (true) {
      while (!steering_ && next_ < steps_.size() && dueTime(steps_[next_]) <= time_ + 1e-9) {
        const ScenarioStep& step = steps_[next_++];
        if (step.kind == StepKind::Quit) return ExitOk;
        if (auto failure = apply(step)) return fail(*failure);
        lastStepTime_ = time_;
        if (!steering_) logDone(next_, step);
      }
      if (!steering_) break;
      if (auto failure = steer()) return fail(*failure);
      if (steering_) break;
    }
    if (!limited && !steps_.empty() && next_ >= steps_.size() && !inputPending()) return ExitOk;
    if (engine_.device().quitRequested || frontEnd_.closed()) return ExitOk;
    feedInput();
    frontEnd_.beforeFrame(engine_);
    const double dt = frontEnd_.frameSeconds(options_.dt);
    engine_.frame(static_cast<float>(dt));
    time_ += dt;
    ++frame_;
    frontEnd_.afterFrame(engine_, time_);
    writeStateWhenDue();
    return std::nullopt;
  }

 private:
  // The state file follows the run, so a program watching a playtest at the window can read where it is.
  void writeStateWhenDue() {
    if (!options_.stateEvery || time_ + 1e-9 < nextStateAt_) return;
    const double every = *options_.stateEvery;
    nextStateAt_ = (std::floor((time_ + 1e-9) / every) + 1.0) * every;
    if (!WriteJsonFile(options_.stateOutPath, StateOf(engine_)) && !stateWriteFailed_) {
      stateWriteFailed_ = true;
      Log::Write(options_.stateOutPath + ": cannot write the state");
    }
  }

  // Writes to stderr directly, because --quiet leaves the log without its stderr sink, and to the
  // log so that a log file holds the reason too.
  int fail(const StepFailure& failure) {
    std::cerr << failure.message << "\n";
    Log::Write(failure.message);
    return failure.status;
  }

  // The time tells a scenario's author when a steer ended, for the absolute times of the steps after it.
  void logDone(std::size_t number, const ScenarioStep& step) const {
    Log::Write(fmt::format("scenario step {} done (line {}, at {:.3f} s)", number, step.line, time_));
  }

  double dueTime(const ScenarioStep& step) const {
    // A relative time wins over an absolute one: if the last step finished at 2.0 s, an "after" of
    // 0.5 is due at 2.5 s.
    return step.after ? lastStepTime_ + *step.after : step.at;
  }

  // A steer: the stick, pedals and wheel a player would use to get the body it controls to a place.
  struct Steering {
    std::size_t number = 0;  // the step's place in the file, for the log
    // Points into steps_, which must therefore not be changed once the run has begun.
    const ScenarioStep* step = nullptr;
    double deadline = 0.0;
    glm::vec3 target{0.0f};  // kept, so a target that goes away as it is reached still counts as reached
    std::string path;        // empty: a fixed point
    float within = 1.0f;
    bool run = false;
    float speed = 12.0f;    // the fastest a car is driven on the way, units per second
    bool stop = true;       // a car brakes to a stand on arrival
    bool stopping = false;  // there: braking to a stand
    bool look = false;      // turns the camera instead: within is an angle in degrees
    float height = 1.2f;    // a look aims this far above the target's origin
  };
  // Below this a car counts as standing. Waiting for exactly zero could keep the brake on until
  // the deadline, since a simulated body may never come fully to rest.
  static constexpr float standingSpeed = 0.3f;  // units per second

  // The axes a steer owns: cleared before each frame's values are set, so nothing is left over
  // from the frame before, and cleared again when it ends.
  static constexpr const char* steeredAxes[] = {"Vertical", "Horizontal", "Throttle", "Steer",
                                                "Brake",    "Mouse X",    "Mouse Y"};

  // Prepares a steer or a look from the step's data but moves nothing yet; steer does that in the
  // same round of the loop. The timeout, the tolerance and one of "to" or "toward" are read
  // without a test, so the step must carry them.
  std::optional<StepFailure> startSteering(const ScenarioStep& step) {
    const Json& d = step.data;
    Steering s;
    s.number = next_;
    s.step = &step;
    // The deadline is an absolute run time: a timeout of 20 that starts at 3.5 s ends at 23.5 s.
    s.deadline = time_ + d["timeout"].get<double>();
    if (d.contains("to")) {
      const auto& to = d["to"];
      s.target = {to[0].get<float>(), to[1].get<float>(), to[2].get<float>()};
    } else {
      s.path = d["toward"].get<std::string>();
      SceneObject* target = engine_.findByPath(s.path, false);
      // The object must be active at the start. Later it may vanish, and the last known position
      // is then used.
      if (!target)
        return StepFailure{ExitExpectationFailed,
                           where(step) + d["do"].get<std::string>() + ": no active object at " + s.path};
      s.target = target->position();
    }
    s.within = d["within"].get<float>();
    s.look = step.kind == StepKind::Look;
    // Cars stop on arrival unless the step says otherwise.
    s.stop = d.value("stop", true);
    if (d.contains("height")) s.height = d["height"].get<float>();
    s.run = d.value("run", false);
    if (d.contains("speed")) s.speed = d["speed"].get<float>();
    // The steer owns these axes until it ends; a timed axis step would cut them off midway.
    std::erase_if(axisEnds_, [](const auto& end) {
      return std::find(std::begin(steeredAxes), std::end(steeredAxes), end.first) != std::end(steeredAxes);
    });
    // Overwriting is harmless: the loop applies no step while another steer is active.
    steering_ = std::move(s);
    return std::nullopt;
  }

  // Must be called before steering_ is reset, because it reads there whether Run was being held.
  // Without it the last stick and pedal values would stay in force after the steer.
  void releaseSteering() {
    Input& input = engine_.input();
    for (const char* axis : steeredAxes) input.setAxis(axis, 0.0f);
    if (steering_ && steering_->run) input.holdButton("Run", false);
  }

  // One frame of a steer, before the frame runs; ends it on arrival, fails it at its deadline.
  std::optional<StepFailure> steer() {
    if (!steering_) return std::nullopt;
    Steering& s = *steering_;
    Input& input = engine_.input();
    // Follows a moving target by taking its position afresh each frame; a fixed point has an empty
    // path and is skipped.
    if (!s.path.empty())
      if (SceneObject* target = engine_.findByPath(s.path, false)) s.target = target->position();

    // A look turns only the camera, so it needs no player and has its own arrival test.
    if (s.look) return look();
    SceneObject* player = engine_.findWithTag("Player");
    const VehicleUser* user = player ? player->getComponent<VehicleUser>() : nullptr;
    // Once the player is seated the car is the body being steered. This is decided anew each
    // frame, so a steer carries on when the player changes between walking and driving.
    SceneObject* vehicle = user && user->phase() == VehicleUser::Phase::Seated ? user->vehicle() : nullptr;
    const bool boarding = user && !vehicle && user->phase() != VehicleUser::Phase::OnFoot;
    SceneObject* body = vehicle ? vehicle : player;
    const std::string what = vehicle ? vehicle->name() : "the player";

    glm::vec3 toTarget = body ? s.target - body->position() : glm::vec3(0.0f);
    // Height is ignored: a target on a roof straight above the body is at distance zero.
    toTarget.y = 0.0f;
    const float distance = glm::length(toTarget);
    const VehicleController* controller = vehicle ? vehicle->getComponent<VehicleController>() : nullptr;
    // The stopping flag keeps a braking car in this branch even if it rolls out of range again;
    // without it the car would turn back to the target and might never settle.
    if (body && (distance <= s.within || s.stopping)) {
      // A driver stops where the route ends rather than rolling on past it, unless told to drive on
      // (into the car it rams).
      s.stopping = s.stop;
      // Holds the brake until the car stands. If the deadline passes while it brakes, the steer
      // still succeeds, because the car did arrive. A walking player has no controller and
      // finishes at once.
      if (s.stop && controller && std::abs(controller->forwardSpeed()) > standingSpeed &&
          time_ + 1e-9 < s.deadline) {
        for (const char* axis : steeredAxes) input.setAxis(axis, 0.0f);
        input.setAxis("Brake", 1.0f);
        return std::nullopt;
      }
      releaseSteering();
      Log::Write(fmt::format("steer: {} came within {} of {}", what, s.within, targetName(s)));
      logDone(s.number, *s.step);
      steering_.reset();
      lastStepTime_ = time_;
      return std::nullopt;
    }
    // Tested after arrival, so reaching the target in the very last frame counts as success.
    if (time_ + 1e-9 >= s.deadline) {
      releaseSteering();
      const std::string why =
          body ? fmt::format("{} is still {:.1f} from {}", what, distance, targetName(s)) : "no player";
      // Built before the reset, since the message reads the step and the tolerance out of the
      // steering state.
      const auto failure =
          StepFailure{ExitExpectationFailed,
                      where(*s.step) + fmt::format("steer: timed out after {} s: {} (wanted within {})",
                                                   s.step->data["timeout"].dump(), why, s.within)};
      steering_.reset();
      return failure;
    }
    // Everything is cleared first because the driving code sets only the axes it needs; otherwise
    // last frame's throttle would stay on under this frame's brake.
    for (const char* axis : steeredAxes) input.setAxis(axis, 0.0f);
    // No body, or one getting into or out of a car: hands off until it is there again.
    if (!body || boarding) return std::nullopt;
    // The lower bound on the divisor prevents a division by zero.
    const glm::vec3 direction = toTarget / std::max(distance, 1e-6f);
    if (vehicle) {
      driveToward(*vehicle, direction, distance, s);
    } else {
      walkToward(*player, direction, s);
    }
    return std::nullopt;
  }

  // One frame of a look: the look stick pushed toward the target as the camera sees it, less as the
  // camera comes round, so it settles instead of swinging past.
  std::optional<StepFailure> look() {
    Steering& s = *steering_;
    Input& input = engine_.input();
    // The camera is found through its interface and cast to a component to reach its object; a
    // null pointer stays null through the cast.
    auto* camera = dynamic_cast<Component*>(FindCharacterCamera(engine_));
    // These values stand when there is no camera or it sits on the aim point, where no direction
    // exists. They are large, so an ordinary tolerance does not take that for an arrival.
    float yawOff = 180.0f, pitchOff = 90.0f;
    if (camera) {
      const glm::vec3 forward = camera->object().forward();
      const glm::vec3 to = s.target + glm::vec3(0.0f, s.height, 0.0f) - camera->object().position();
      if (glm::dot(to, to) > 1e-6f) {
        const glm::vec3 want = glm::normalize(to);
        // Takes the shorter way round: with the target at 170 degrees and the camera at -170, the
        // difference of 340 becomes -20.
        yawOff = std::remainder(
            glm::degrees(std::atan2(want.x, want.z)) - glm::degrees(std::atan2(forward.x, forward.z)),
            360.0f);
        // Positive pitch looks down.
        pitchOff = glm::degrees(std::asin(std::clamp(forward.y, -1.0f, 1.0f))) -
                   glm::degrees(std::asin(std::clamp(want.y, -1.0f, 1.0f)));
      }
    }
    // Each angle is tested by itself, so both must be within the tolerance in the same frame.
    if (camera && std::abs(yawOff) <= s.within && std::abs(pitchOff) <= s.within) {
      releaseSteering();
      Log::Write(fmt::format("look: the camera came within {} degrees of {}", s.within, targetName(s)));
      logDone(s.number, *s.step);
      steering_.reset();
      lastStepTime_ = time_;
      return std::nullopt;
    }
    if (time_ + 1e-9 >= s.deadline) {
      releaseSteering();
      const std::string why = camera ? fmt::format(
                                           "the camera is still {:.1f} degrees across and {:.1f} up or "
                                           "down from {}",
                                           yawOff, pitchOff, targetName(s))
                                     : "no character camera";
      // Both remaining angles go into the message, so the author can tell a slow turn from a
      // target the camera cannot reach.
      auto failure =
          StepFailure{ExitExpectationFailed,
                      where(*s.step) + fmt::format("look: timed out after {} s: {} (wanted within {})",
                                                   s.step->data["timeout"].dump(), why, s.within)};
      steering_.reset();
      return failure;
    }
    constexpr float fullPushAt = 20.0f;  // degrees off that need the stick all the way over
    // The push shrinks with the angle: 40 degrees off gives a full 1, 10 degrees gives 0.5.
    input.setAxis("Mouse X", std::clamp(yawOff / fullPushAt, -1.0f, 1.0f));
    // The sign is turned because pitchOff grows when the camera looks above the target: a target
    // 10 degrees above the view gives -10 and a push of 0.5 upward.
    input.setAxis("Mouse Y", std::clamp(-pitchOff / fullPushAt, -1.0f, 1.0f));
    return std::nullopt;
  }

  static std::string targetName(const Steering& s) {
    return s.path.empty() ? fmt::format("({}, {}, {})", s.target.x, s.target.y, s.target.z) : s.path;
  }

  // The character walks relative to its camera (or to its own facing without one): push the stick the
  // way the target lies as seen from there.
  void walkToward(SceneObject& player, glm::vec3 direction, const Steering& s) {
    Component* camera = dynamic_cast<Component*>(FindCharacterCamera(engine_));
    glm::vec3 forward = camera ? camera->object().forward() : player.forward();
    forward.y = 0.0f;
    // A camera looking straight down or up has no direction left on the ground, and normalizing it
    // would divide by zero, so the player's own facing is used.
    if (glm::dot(forward, forward) < 1e-8f) forward = player.forward();
    forward = glm::normalize(forward);
    // Forward turned by a quarter on the ground: facing +z gives right as +x.
    const glm::vec3 right(forward.z, 0.0f, -forward.x);
    Input& input = engine_.input();
    // The two products split the unit direction into stick parts. A target straight to the right
    // gives Vertical 0 and Horizontal 1; one behind gives Vertical -1.
    input.setAxis("Vertical", glm::dot(direction, forward));
    input.setAxis("Horizontal", glm::dot(direction, right));
    // The button stays held across frames, and releaseSteering lets it go.
    if (s.run) input.holdButton("Run", true);
  }

  // Wheel toward the target, throttle up to a speed from which the car still stops by the target, brake
  // above it; slower through a sharp turn.
  void driveToward(SceneObject& vehicle, glm::vec3 direction, float distance, const Steering& s) {
    const glm::vec3 forward = vehicle.forward();
    const float heading = glm::degrees(std::atan2(forward.x, forward.z));
    float turn = glm::degrees(std::atan2(direction.x, direction.z)) - heading;
    // Brings the turn into -180 to 180, so the car takes the shorter side: heading 170 and target
    // -170 give -340, which becomes 20.
    turn = std::remainder(turn, 360.0f);
    constexpr float fullLockAt = 30.0f;  // degrees off the heading that need the wheel fully over
    constexpr float braking = 3.5f;      // units/s² the car is sure to manage, with room to spare
    // Keeps the wanted speed above zero near the edge of the range, so the car still rolls into
    // it. Seven units outside, the wanted speed is 2 + sqrt(2 * 3.5 * 7) = 9, or the step's own
    // speed if that is lower.
    constexpr float crawl = 2.0f;
    // Driving on through the target (a ram) keeps the speed up to the end.
    float wanted =
        s.stop ? std::min(s.speed, crawl + std::sqrt(2.0f * braking * std::max(0.0f, distance - s.within)))
               : s.speed;
    // Applies to a ram as well: a car more than 45 degrees off its target turns at no more than 5
    // units per second.
    if (std::abs(turn) > 45.0f) wanted = std::min(wanted, 5.0f);
    const auto* controller = vehicle.getComponent<VehicleController>();
    // Without a controller the speed reads as zero, so the throttle is pressed whenever the wanted
    // speed is positive.
    const float speed = controller ? controller->forwardSpeed() : 0.0f;
    Input& input = engine_.input();
    input.setAxis("Steer", std::clamp(turn / fullLockAt, -1.0f, 1.0f));
    // Between the wanted speed and one unit above it neither pedal is pressed, which keeps the car
    // from flicking between them. For 9 that means throttle below 9, coasting up to 10 and brake
    // above.
    if (speed > wanted + 1.0f) {
      input.setAxis("Brake", 1.0f);
    } else if (speed < wanted) {
      input.setAxis("Throttle", 1.0f);
    }
  }

  // Starts a message with the scenario file and line, in the file:line: form that many editors can
  // jump to.
  std::string where(const ScenarioStep& step) const {
    return options_.scenarioPath + ":" + std::to_string(step.line) + ": ";
  }

  std::optional<StepFailure> apply(const ScenarioStep& step) {
    const Json& d = step.data;
    switch (step.kind) {
      case StepKind::Click: {
        const auto path = d["path"].get<std::string>();
        SceneObject* target = engine_.findByPath(path, false);
        if (!target)
          return StepFailure{ExitExpectationFailed, where(step) + "click: no active object at " + path};
        auto point = ScreenPointOf(*target);
        if (!point)
          return StepFailure{ExitExpectationFailed, where(step) + "click: " + path + " has no rectangle"};
        // A player's finger lands on whatever is on top there, so a covered target fails the run.
        if (auto covered = WhatCovers(engine_, *point, target))
          return StepFailure{ExitExpectationFailed,
                             where(step) + fmt::format("click: {} at ({:.0f}, {:.0f}) lands on {}", path,
                                                       point->x, point->y, *covered)};
        engine_.input().setPointer(*point);
        engine_.input().pointerPress();
        releasePointer_ = true;
        return std::nullopt;
      }
      case StepKind::Touch: {
        // On "path" (its centre unless x and y are given), or without one on the world, clear of the UI.
        SceneObject* target = nullptr;
        const std::string path = d.value("path", std::string());
        if (!path.empty() && !(target = engine_.findByPath(path, false)))
          return StepFailure{ExitExpectationFailed, where(step) + "touch: no active object at " + path};
        std::optional<glm::vec2> at;
        if (d.contains("x")) {
          at = glm::vec2(d["x"].get<float>(), d["y"].get<float>());
        } else if (!(at = ScreenPointOf(*target))) {
          return StepFailure{ExitExpectationFailed, where(step) + "touch: " + path + " has no rectangle"};
        }
        if (auto covered = WhatCovers(engine_, *at, target))
          return StepFailure{ExitExpectationFailed,
                             where(step) + fmt::format("touch: {} at ({:.0f}, {:.0f}) lands on {}",
                                                       target ? path : "the world", at->x, at->y, *covered)};
        touch_ = Touch{1, *at, TouchPhase::Began};
        touchFrames_ = d.value("frames", 1);
        return std::nullopt;
      }
      case StepKind::Key:
        engine_.input().pressKey(d["key"].get<std::string>());
        return std::nullopt;
      case StepKind::Press:
        engine_.input().pressButton(d["name"].get<std::string>());
        return std::nullopt;
      case StepKind::Axis: {
        const auto name = d["name"].get<std::string>();
        engine_.input().setAxis(name, d["value"].get<float>());
        // The new value replaces the old one, and with it the old one's end, even in the frame it was due.
        std::erase_if(axisEnds_, [&](const auto& end) { return end.first == name; });
        if (d.contains("seconds")) axisEnds_.push_back({name, time_ + d["seconds"].get<double>()});
        return std::nullopt;
      }
      case StepKind::Call:
        return call(step);
      case StepKind::Host: {
        const auto object = d.value("object", receiver_);
        if (!engine_.host().post(object, d["method"].get<std::string>(), d.value("payload", std::string())))
          return StepFailure{ExitBadInput, where(step) + "host: the message was refused"};
        return std::nullopt;
      }
      case StepKind::Move: {
        SceneObject* target = d.contains("path") ? engine_.findByPath(d["path"].get<std::string>(), false)
                                                 : engine_.findWithTag(d["tag"].get<std::string>());
        if (!target) return StepFailure{ExitExpectationFailed, where(step) + "move: nothing found to move"};
        const auto& to = d["to"];
        target->setPosition({to[0].get<float>(), to[1].get<float>(), to[2].get<float>()});
        return std::nullopt;
      }
      case StepKind::Expect:
        return expect(step);
      case StepKind::Steer:
      case StepKind::Look:
        return startSteering(step);
      case StepKind::Date:
        engine_.device().clock.setDate(*ParseIsoDate(d["date"].get<std::string>()));
        return std::nullopt;
      case StepKind::Capture:
        // The front end that draws takes it after the frame; headless nothing does.
        engine_.device().pendingCaptures.push_back({d["path"].get<std::string>(), 1});
        return std::nullopt;
      case StepKind::Quit:
        return std::nullopt;
    }
    return std::nullopt;
  }

  // Finds one component and calls an operation on it by name. With a path the search stays on that
  // object; without one it goes through the active objects and takes the first enabled component
  // of the named type.
  std::optional<StepFailure> call(const ScenarioStep& step) {
    const Json& d = step.data;
    const auto method = d["method"].get<std::string>();
    const std::string typeName = d.value("component", std::string());
    Component* target = nullptr;
    if (d.contains("path")) {
      SceneObject* object = engine_.findByPath(d["path"].get<std::string>(), false);
      if (object)
        for (const auto& c : object->components())
          if (typeName.empty() ? (c->type() && c->type()->operation(method)) : c->typeName() == typeName) {
            target = c.get();
            break;
          }
    } else {
      for (SceneObject* object : engine_.allObjects()) {
        if (!object->activeInHierarchy()) continue;
        for (const auto& c : object->components())
          if (c->typeName() == typeName && c->enabled()) {
            target = c.get();
            break;
          }
        // Leaves the outer loop too; otherwise a later object would replace the first match.
        if (target) break;
      }
    }
    if (!target)
      return StepFailure{ExitExpectationFailed, where(step) + "call: no active component to call " + method};
    // A step without "arg" passes an empty Value.
    const Value argument = d.contains("arg") ? ToValue(d["arg"]) : Value{};
    if (!target->callOperation(method, argument))
      return StepFailure{ExitExpectationFailed,
                         where(step) + "call: " + target->typeName() + "." + method + " failed"};
    return std::nullopt;
  }

  // An expectation names its kind by the one member of the table it carries (the scenario parser
  // makes sure there is exactly one).
  using Check = std::optional<StepFailure> (HeadlessRun::*)(const ScenarioStep&);
  struct Expectation {
    const char* name;
    Check check;
  };

  static const std::vector<Expectation>& Expectations() {
    // Built once on first use. A new kind of expectation needs a row here and a matching name in
    // step.check.
    static const std::vector<Expectation> expectations{
        {"scene", &HeadlessRun::expectScene},
        {"profile", &HeadlessRun::expectProfile},
        {"log", &HeadlessRun::expectLog},
        {"hostCall", &HeadlessRun::expectHostCall},
        {"text", &HeadlessRun::expectText},
        {"flag", &HeadlessRun::expectFlag},
        {"timeScale", &HeadlessRun::expectTimeScale},
        {"object", &HeadlessRun::expectObject},
    };
    return expectations;
  }

  std::optional<StepFailure> expect(const ScenarioStep& step) {
    for (const auto& expectation : Expectations())
      if (step.check == expectation.name) return (this->*expectation.check)(step);
    // An unknown kind is a fault of the scenario, hence status 2; a check that ran and did not
    // hold gives 1.
    return StepFailure{ExitBadInput, where(step) + "\"expect\" names no check the runner knows"};
  }

  StepFailure failed(const ScenarioStep& step, const std::string& why) const {
    return StepFailure{ExitExpectationFailed, where(step) + "expectation failed: " + why};
  }

  std::optional<StepFailure> expectScene(const ScenarioStep& step) {
    const auto want = step.data["scene"].get<std::string>();
    // Compares with the name of the active scene at the moment of the step.
    if (SceneSystem::Of(engine_).activeName() != want)
      return failed(step,
                    "scene is \"" + SceneSystem::Of(engine_).activeName() + "\", expected \"" + want + "\"");
    return std::nullopt;
  }

  std::optional<StepFailure> expectProfile(const ScenarioStep& step) {
    const ProfileDatabase& profile = ActiveProfile::Database();
    for (const auto& [key, want] : step.data["profile"].items()) {
      // Integers are tested first because is_number is true for them as well. They must match
      // exactly, while other numbers may differ by 0.0001. The first key that does not match ends
      // the check.
      if (want.is_number_integer()) {
        const int got = profile.readInt(key);
        if (got != want.get<int>())
          return failed(step,
                        "profile \"" + key + "\" is " + std::to_string(got) + ", expected " + want.dump());
      } else if (want.is_number()) {
        const float got = profile.readFloat(key);
        if (std::abs(got - want.get<float>()) > 1e-4f)
          return failed(step,
                        "profile \"" + key + "\" is " + std::to_string(got) + ", expected " + want.dump());
      } else if (want.is_string()) {
        const std::string got = profile.readString(key);
        if (got != want.get<std::string>())
          return failed(step, "profile \"" + key + "\" is \"" + got + "\", expected " + want.dump());
      } else {
        // Booleans, null, arrays and objects cannot be compared with a profile entry, so they
        // count as a bad scenario.
        return StepFailure{ExitBadInput, where(step) + "profile values are numbers or texts"};
      }
    }
    return std::nullopt;
  }

  std::optional<StepFailure> expectLog(const ScenarioStep& step) {
    const Json& d = step.data;
    const auto text = d["log"].get<std::string>();
    const int seen = log_.count(text);
    // With "count" the number must be exact, and a count of 0 demands that the text was not
    // logged. Without it one occurrence is enough.
    if (d.contains("count") ? seen != d["count"].get<int>() : seen == 0)
      return failed(step, "log line containing \"" + text + "\" written " + std::to_string(seen) + " times");
    return std::nullopt;
  }

  std::optional<StepFailure> expectHostCall(const ScenarioStep& step) {
    const Json& d = step.data;
    const auto method = d["hostCall"][0].get<std::string>();
    std::optional<std::string> argument;
    // A second member that is not a string stands for a call without an argument. It matches only
    // such calls, not those with an empty text.
    if (d["hostCall"][1].is_string()) argument = d["hostCall"][1].get<std::string>();
    int seen = 0;
    for (const auto& c : engine_.host().calls())
      if (c.method == method && c.argument == argument) ++seen;
    // Counts over the whole list of recorded host calls, with the same rule as the log check.
    if (d.contains("count") ? seen != d["count"].get<int>() : seen == 0)
      return failed(step, "host call [" + d["hostCall"][0].dump() + ", " + d["hostCall"][1].dump() +
                              "] made " + std::to_string(seen) + " times");
    return std::nullopt;
  }

  std::optional<StepFailure> expectText(const ScenarioStep& step) {
    const Json& d = step.data;
    const auto path = d["text"].get<std::string>();
    SceneObject* object = engine_.findByPath(path, false);
    // A missing object and an object without a label both give no text and share one failure
    // message.
    const auto label = object ? UiTextOf(*object) : std::nullopt;
    if (!label) return failed(step, "no active text label at " + path);
    if (!TextMatches(step, *label))
      return failed(step, path + " shows \"" + *label + "\", which does not match " + d["matches"].dump());
    return std::nullopt;
  }

  std::optional<StepFailure> expectFlag(const ScenarioStep& step) {
    const auto name = step.data["flag"].get<std::string>();
    const bool want = step.data["is"].get<bool>();
    // Flags are found by name in the process-wide list and read through their pointers, so the
    // check sees the current value. A name that is not in the list gives status 2.
    for (const auto& [flagName, flag] : ProcessFlags::All())
      if (flagName == name) {
        if (*flag != want) return failed(step, name + " is " + (*flag ? "true" : "false"));
        return std::nullopt;
      }
    return StepFailure{ExitBadInput, where(step) + "no process-wide flag named \"" + name + "\""};
  }

  std::optional<StepFailure> expectTimeScale(const ScenarioStep& step) {
    const float want = step.data["timeScale"].get<float>();
    const float got = engine_.time().timeScale;
    // The tolerance is relative: an expected 0.05 allows a difference of 0.000005, and an expected
    // 0 must be met exactly.
    if (std::abs(got - want) > std::abs(want) * 1e-4f)
      return failed(
          step, "time scale is " + fmt::format("{}", got) + ", expected " + step.data["timeScale"].dump());
    return std::nullopt;
  }

  std::optional<StepFailure> expectObject(const ScenarioStep& step) {
    const Json& d = step.data;
    const auto path = d["object"].get<std::string>();
    // Inactive objects are searched too, so the check can tell an inactive object from a missing
    // one in its message.
    SceneObject* object = engine_.findByPath(path, true);
    const bool active = object && object->activeInHierarchy();
    // A missing object counts as not active, so "active": false also passes when nothing exists at
    // the path.
    if (d.contains("active") && active != d["active"].get<bool>())
      return failed(step, path + (object ? (active ? " is active" : " is inactive") : " does not exist"));
    if (d.contains("visible")) {
      // Shown: active, and no canvas group above fades it out completely.
      const bool visible = active && CanvasGroup::EffectiveAlpha(*object) > 0.0f;
      if (visible != d["visible"].get<bool>())
        return failed(step, path + (visible ? " is visible" : " is not visible"));
    }
    // The two checks below dereference the object, so it must exist from here on.
    if ((d.contains("tag") || d.contains("near")) && !object) return failed(step, path + " does not exist");
    if (d.contains("tag") && object->tag() != d["tag"].get<std::string>())
      return failed(step, path + " is tagged \"" + object->tag() + "\", expected " + d["tag"].dump());
    if (d.contains("near")) {
      const auto& n = d["near"];
      const glm::vec3 want(n[0].get<float>(), n[1].get<float>(), n[2].get<float>());
      const glm::vec3 at = object->position();
      // Unlike the arrival test of a steer, this distance includes height.
      if (glm::distance(at, want) > d["within"].get<float>())
        return failed(step, path + " is at " + fmt::format("({:.2f}, {:.2f}, {:.2f})", at.x, at.y, at.z) +
                                ", more than " + d["within"].dump() + " from " + n.dump());
    }
    return std::nullopt;
  }

  // Tells whether input begun by a step still has frames to go.
  bool inputPending() const { return releasePointer_ || touch_ || !axisEnds_.empty() || steering_; }

  // Input that spans frames: a tap's release, a held finger, timed axes.
  void feedInput() {
    Input& input = engine_.input();
    // The first call after a press only marks it; the second, one frame later, releases it.
    if (releasePointer_ && !pressedThisFrame_) {
      pressedThisFrame_ = true;  // the press goes into this frame, the release into the next
    } else if (releasePointer_) {
      input.pointerRelease();
      releasePointer_ = false;
      pressedThisFrame_ = false;
    }
    if (touch_) {
      // With "frames" 2 the finger is reported as Began, then Stationary, then Ended. The phase
      // changes only after the touch has been handed over, so the first report is still Began.
      if (touchFrames_ > 0) {
        input.setTouches({*touch_});
        touch_->phase = TouchPhase::Stationary;
        --touchFrames_;
      } else {
        touch_->phase = TouchPhase::Ended;
        input.setTouches({*touch_});
        touch_.reset();
      }
    } else {
      // An empty list after the Ended report, so the finger does not stay lifted in every later
      // frame.
      input.setTouches({});
    }
    for (auto it = axisEnds_.begin(); it != axisEnds_.end();) {
      // Resets the axis in the first frame at or past its end time. Erasing yields the next entry,
      // so the loop advances only in the other branch.
      if (time_ + 1e-9 >= it->second) {
        input.setAxis(it->first, 0.0f);
        it = axisEnds_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::optional<glm::vec2> ScreenPointOf(SceneObject& object) { return UiCenterOf(object); }

  const RunOptions& options_;
  Engine& engine_;
  FrontEnd& frontEnd_;
  std::vector<ScenarioStep> steps_;
  std::string receiver_;
  const LogCapture& log_;
  std::size_t next_ = 0;
  double time_ = 0.0;
  long frame_ = 0;
  bool releasePointer_ = false;
  bool pressedThisFrame_ = false;
  std::optional<Touch> touch_;
  int touchFrames_ = 0;
  std::vector<std::pair<std::string, double>> axisEnds_;
  std::optional<Steering> steering_;
  double lastStepTime_ = 0.0;
  double nextStateAt_ = 0.0;
  bool stateWriteFailed_ = false;
};

// Folds the profile's write-ahead log into the file between scenes, never inside a frame's writes.
class ProfileCheckpoints final : public EngineSystem {
 public:
  void sceneChanged(Engine&) override { ActiveProfile::Database().checkpoint(); }
};

// A log asked for and not written would go unnoticed until it is needed.
bool CanAppendTo(const std::string& path) {
  // Append mode creates a missing file but leaves an existing log as it is.
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (!file) {
    std::cerr << path << ": cannot write the log: " << std::strerror(errno) << "\n";
    return false;
  }
  std::fclose(file);
  return true;
}

}  // namespace

// Everything a run holds between its frames, so a caller can drive it one pass at a time.
struct GameSession::State {
  State(const RunOptions& runOptions, std::string program)
      : options(runOptions), programPath(std::move(program)) {}
  ~State() {
    for (int id : sinks) Log::RemoveSink(id);
  }
  RunOptions options;
  std::string programPath;
  LogCapture capture;
  std::vector<int> sinks;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<HeadlessRun> run;
};

GameSession::GameSession() = default;
GameSession::~GameSession() = default;

std::unique_ptr<GameSession> GameSession::Start(const RunOptions& options, const std::string& programPath,
                                                FrontEnd& frontEnd) {
  std::unique_ptr<GameSession> session(new GameSession());
  if (!options.logPath.empty() && !CanAppendTo(options.logPath)) {
    session->status_ = ExitBadInput;
    return session;
  }
  session->state_ = std::make_unique<State>(options, programPath);
  State& state = *session->state_;
  if (!options.quiet) state.sinks.push_back(Log::AddSink(Log::StderrSink()));
  if (!options.logPath.empty()) state.sinks.push_back(Log::AddSink(Log::FileSink(options.logPath)));

  std::vector<ScenarioStep> steps;
  std::unique_ptr<DesktopHost> host;
  try {
    if (!options.scenarioPath.empty()) steps = LoadScenario(options.scenarioPath);
    if (auto problem = options.hostConfigPath.empty() ? std::nullopt : NotAnInputFile(options.hostConfigPath))
      throw std::runtime_error(options.hostConfigPath + ": " + *problem);
    host = std::make_unique<DesktopHost>(options.hostConfigPath.empty()
                                             ? DesktopHost::FromJson("{}")
                                             : DesktopHost::FromFile(options.hostConfigPath));
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    session->status_ = ExitBadInput;
    session->state_.reset();
    return session;
  }

  RegisterEngineComponents(ComponentRegistry::Global());
  RegisterGameComponents(ComponentRegistry::Global());
  state.engine = std::make_unique<Engine>(options.seed);
  Engine& engine = *state.engine;
  InstallEngineSystems(engine);
  // A scene switch loads the baked navigation mesh instead of building it again: the one the build
  // made for the city, or the one the last run left in the cache.
  NavigationSystem::Of(engine).setShippedBakeDirectory(FindBakedNavMeshDirectory(programPath));
  NavigationSystem::Of(engine).setBakeCacheDirectory(DefaultNavMeshCacheDirectory());
  engine.addSystem<ProfileCheckpoints>();
  engine.screenSize = {options.screenWidth, options.screenHeight};
  engine.device().developerTools = options.dev;
  if (auto date = ParseIsoDate(options.date)) engine.device().clock.setDate(*date);
  const std::string receiver = host->receiver();
  engine.host().install(std::move(host));
  ActiveProfile::Use(
      ProfileDatabase::Open(options.profilePath.empty() ? DefaultProfilePath() : options.profilePath));
  session->guard([&] {
    const std::string scenes =
        options.scenesDirectory.empty() ? FindScenesDirectory(programPath) : options.scenesDirectory;
    SceneSystem::Of(engine).loadBuildList(scenes + "/build.json");
    SceneSystem::Of(engine).switchScene(0);
    if (!frontEnd.open(engine)) {
      session->status_ = ExitBadInput;
      return;
    }
    state.run = std::make_unique<HeadlessRun>(state.options, engine, std::move(steps), receiver,
                                              state.capture, frontEnd);
  });
  return session;
}

template <class Work>
void GameSession::guard(Work&& work) {
  try {
    work();
  } catch (const SceneFileError& e) {
    std::cerr << e.what() << "\n";
    Log::Write(e.what());
    status_ = ExitBadInput;
  } catch (const std::exception& e) {
    const std::string message = std::string("the run stopped: ") + e.what();
    std::cerr << message << "\n";
    Log::Write(message);
    status_ = ExitBadInput;
  }
}

bool GameSession::step() {
  if (status_ || !state_ || !state_->run) {
    if (!status_) status_ = ExitBadInput;
    return false;
  }
  guard([&] {
    if (auto done = state_->run->step()) status_ = *done;
  });
  return !status_;
}

int GameSession::finish() {
  if (finished_) return *status_;
  finished_ = true;
  int status = status_.value_or(ExitOk);
  if (state_ && state_->engine) {
    const RunOptions& options = state_->options;
    Engine& engine = *state_->engine;
    if (!options.stateOutPath.empty() && !WriteJsonFile(options.stateOutPath, StateOf(engine))) {
      std::cerr << options.stateOutPath << ": cannot write the state\n";
      if (status == ExitOk) status = ExitBadInput;
    }
    // The font the renderer draws with, read for its glyphs alone: a headless run makes no GL context.
    std::unique_ptr<FontCoverage> font;
    if (!options.dumpScenePath.empty()) try {
        font = std::make_unique<FontCoverage>(BundledFontFiles(state_->programPath));
      } catch (const std::exception& e) {
        Log::Write(std::string("scene dump: no glyph check: ") + e.what());
      }
    if (!options.dumpScenePath.empty() &&
        !WriteJsonFile(options.dumpScenePath, DumpScene(engine, font.get()))) {
      std::cerr << options.dumpScenePath << ": cannot write the scene dump\n";
      if (status == ExitOk) status = ExitBadInput;
    }
    state_->run.reset();
    state_->engine.reset();
    ActiveProfile::Database().checkpoint();
  }
  state_.reset();
  status_ = status;
  return status;
}

namespace {

int Run(const RunOptions& options, const std::string& programPath, FrontEnd& frontEnd) {
  auto session = GameSession::Start(options, programPath, frontEnd);
  while (session->step()) {
  }
  return session->finish();
}

// Draws nothing: captures the game asks for are dropped, with a line in the log.
class HeadlessFrontEnd final : public FrontEnd {
 public:
  void afterFrame(Engine& engine, double) override { DropCaptures(engine); }
};

}  // namespace

// Nothing thrown reaches the player as a crash: whatever escapes the run ends it with one message.
int RunHeadless(const RunOptions& options, const std::string& programPath) {
  if (options.screenshots.empty()) {
    HeadlessFrontEnd none;
    return RunGame(options, programPath, none);
  }
  OffscreenFrontEnd offscreen(options.screenshots, programPath);
  // The pictures are checked after the run, when no more can come. A missing one turns a normal
  // end into status 2 but does not hide an earlier failure.
  int status = RunGame(options, programPath, offscreen);
  for (const ScreenshotRequest& shot : offscreen.missing()) {
    std::cerr << "--screenshot-at " << shot.seconds << ":" << shot.path << ": not written\n";
    if (status == ExitOk) status = ExitBadInput;
  }
  return status;
}

// Runs the game with the caller's front end and turns exceptions into a message and status 2. What
// arrives here escaped the handlers inside Run, such as a failure to open the profile.
int RunGame(const RunOptions& options, const std::string& programPath, FrontEnd& frontEnd) {
  try {
    return Run(options, programPath, frontEnd);
  } catch (const std::exception& e) {
    std::cerr << "the run stopped: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "the run stopped on an error of unknown kind\n";
  }
  return ExitBadInput;
}

}  // namespace cm
