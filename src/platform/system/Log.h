// The program's log: callers say what a line is, the program chooses where each kind goes.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Copies share their sinks: the program makes one log, hands copies down to whatever writes
// lines, and a sink it sets later reaches every copy. A log made on its own (tests, tools) writes
// everything to standard error.
class Log {
 public:
  using Sink = std::function<void(const std::string& line)>;

  Log();

  // A report for whoever runs the program: what could not be stored, a round not resumed, a
  // restore that was refused. One line, written as it is.
  void Report(const std::string& line) const;
  // A line of the game's console (the world's loading: missing textures, sizes, meshes).
  void Console(const std::string& line) const;

  // Where reports and console lines go from now on; an empty sink: standard error.
  void SetReportSink(Sink sink);
  void SetConsoleSink(Sink sink);

 private:
  struct Sinks {
    Sink report;
    Sink console;
  };
  std::shared_ptr<Sinks> sinks_;
};

}  // namespace platform
