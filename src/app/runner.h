// The headless front end: runs the game loop without a window, driven by a scenario.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/options.h"

namespace cm {

// Exit statuses of a run.
enum ExitStatus { ExitOk = 0, ExitExpectationFailed = 1, ExitBadInput = 2 };

class Engine;

// What a front end adds around the shared frame loop. The headless front end adds nothing; a window
// draws, plays sound and feeds the player's input, while every frame's logic stays the same.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Before the first frame; false ends the run with ExitBadInput.
  virtual bool open(Engine&) { return true; }
  // Before each frame, after the scenario's input for it.
  virtual void beforeFrame(Engine&) {}
  // After each frame; `seconds` is the run's time so far.
  virtual void afterFrame(Engine&, double /*seconds*/) {}
  // The player asked to stop (closed the window).
  [[nodiscard]] virtual bool closed() const { return false; }
  // The real seconds the next frame stands for; a scenario run keeps the fixed --dt so it replays exactly.
  [[nodiscard]] virtual double frameSeconds(double fixedSeconds) { return fixedSeconds; }
  // A run without a scenario or a limit lasts until closed() instead of the headless ten seconds.
  [[nodiscard]] virtual bool runsUntilClosed() const { return false; }
};

// A run driven one pass of the loop at a time, for a host that owns the loop (the browser's animation
// frames): Start, then step() until it returns false, then finish(). RunGame does the same in a loop.
class GameSession {
 public:
  // Sets up the engine, the profile and the first scene; a failure there shows in the first step().
  [[nodiscard]] static std::unique_ptr<GameSession> Start(const RunOptions& options,
                                                          const std::string& programPath, FrontEnd& frontEnd);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // The steps that are due and one frame; false once the run is over.
  bool step();
  // Writes --state-out and --dump-scene, closes the run and returns its exit status; once.
  int finish();

 private:
  struct State;
  GameSession();
  template <class Work>
  void guard(Work&& work);

  std::unique_ptr<State> state_;
  std::optional<int> status_;
  bool finished_ = false;
};

int RunHeadless(const RunOptions& options, const std::string& programPath);
// The same run with a front end around it.
int RunGame(const RunOptions& options, const std::string& programPath, FrontEnd& frontEnd);

}  // namespace cm
