// The log's two kinds of line, each to its sink or to standard error.
#include "platform/system/Log.h"

#include <iostream>

namespace platform {

namespace {

void ToStandardError(const std::string& line) { std::cerr << line << std::endl; }

}  // namespace

Log::Log() : sinks_(std::make_shared<Sinks>()) {}

void Log::Report(const std::string& line) const {
  if (sinks_->report) {
    sinks_->report(line);
  } else {
    ToStandardError(line);
  }
}

void Log::Console(const std::string& line) const {
  if (sinks_->console) {
    sinks_->console(line);
  } else {
    ToStandardError(line);
  }
}

void Log::SetReportSink(Sink sink) { sinks_->report = std::move(sink); }

void Log::SetConsoleSink(Sink sink) { sinks_->console = std::move(sink); }

}  // namespace platform
