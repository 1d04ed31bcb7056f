// The engine's log: one line per call, UTF-8, fanned out to any number of sinks.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cm {

class Log {
 public:
  using Sink = std::function<void(std::string_view line)>;

  // Writes one line to every sink. Safe to call before any sink exists.
  static void Write(std::string_view line);

  // Returns an id for RemoveSink.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);

  static Sink StderrSink();
  // Appends to a file; the file is opened once and flushed after every line.
  static Sink FileSink(const std::string& path);
};

// Collects lines while alive; what tests and the scenario runner read.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }
  [[nodiscard]] bool contains(std::string_view fragment) const;
  [[nodiscard]] int count(std::string_view fragment) const;
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  int sink_ = -1;
};

}  // namespace cm
