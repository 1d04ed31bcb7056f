// An Xvfb server of its own for a window test, on a display number nobody else uses.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

namespace cm {

// An Xvfb server of its own for the test; it goes with the test.
class VirtualDisplay {
 public:
  // A display number from the process id, so tests running side by side ask for different ones; a
  // number that is taken, or a server that does not come up, moves on to the next.
  explicit VirtualDisplay(std::string screen = "1280x720x24") : screen_(std::move(screen)) {
    for (int number = 200 + static_cast<int>(getpid() % 700), tries = 0; tries < 8; ++number, ++tries) {
      if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
      if (start(number)) return;
    }
  }
  ~VirtualDisplay() { stop(); }
  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  bool start(int number) {
    const std::string display = ":" + std::to_string(number);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test killed on its timeout takes its server with it
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, STDERR_FILENO);
      dup2(devnull, STDOUT_FILENO);
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen_.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
    for (int wait = 0; wait < 200; ++wait) {  // up to ten seconds
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;  // it gave up: the number was taken after all
        return false;
      }
      if (std::filesystem::exists(socket)) {
        usleep(100'000);  // the socket is there just before the server listens on it
        name_ = display;
        return true;
      }
      usleep(50'000);
    }
    stop();
    return false;
  }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  std::string screen_;
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace cm
