// Log fan-out and the standard sinks.
#include "platform/core/log.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace cm {
namespace {

// Fans each log line out to a process-wide list of callbacks, each known by a rising integer that
// later removes it. The list is a function-local static, so it is built on first use, even from
// another file's static initialiser. LogCapture is itself a client: it registers a callback that
// appends to its own lines and unregisters it when destroyed.
struct SinkEntry {
  int id;
  Log::Sink sink;
};

std::vector<SinkEntry>& sinks() {
  static std::vector<SinkEntry> all;
  return all;
}

int nextSinkId = 1;

}  // namespace

void Log::Write(std::string_view line) {
  // Copy so a sink may add or remove sinks while being called.
  auto current = sinks();
  for (auto& entry : current) entry.sink(line);
}

int Log::AddSink(Sink sink) {
  int id = nextSinkId++;
  sinks().push_back({id, std::move(sink)});
  return id;
}

void Log::RemoveSink(int id) {
  auto& all = sinks();
  std::erase_if(all, [id](const SinkEntry& e) { return e.id == id; });
}

Log::Sink Log::StderrSink() {
  return [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  };
}

Log::Sink Log::FileSink(const std::string& path) {
  // shared_ptr runs its deleter even for a null pointer, hence the check in it. Copies of the sink
  // share one handle, and the last copy closes it.
  std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "a"), [](std::FILE* f) {
    if (f) std::fclose(f);
  });
  return [file](std::string_view line) {
    if (!file) return;
    std::fwrite(line.data(), 1, line.size(), file.get());
    std::fputc('\n', file.get());
    std::fflush(file.get());
  };
}

LogCapture::LogCapture() {
  sink_ = Log::AddSink([this](std::string_view line) { lines_.emplace_back(line); });
}

LogCapture::~LogCapture() { Log::RemoveSink(sink_); }

bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

int LogCapture::count(std::string_view fragment) const {
  int n = 0;
  for (const auto& line : lines_)
    if (line.find(fragment) != std::string::npos) ++n;
  return n;
}

}  // namespace cm
