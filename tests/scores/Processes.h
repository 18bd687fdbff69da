// Programs the score server's tests run: the server itself, and commands run as another user.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace scores_test {

// Runs `argv` (no shell) and waits; its exit status, or -1 when it could not start or was killed.
// `user`, when set and we are root, runs it as that user through runuser; `log` takes its output;
// it runs in `cwd` when that is set.
int RunCommand(std::vector<std::string> argv, const std::string& user = "",
               const std::string& log = "", const std::string& cwd = "");

// A quillmere-scores process with its standard error in a file.
class ServerProcess {
 public:
  // Starts the program with `args` and waits until it listens (or fails the test by throwing).
  explicit ServerProcess(const std::vector<std::string>& args, const std::string& logFile);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  // Sends SIGTERM and waits; the exit status, or -1 when a signal ended it.
  int Terminate();
  void Kill();
  std::string Log() const;

 private:
  int Wait();
  pid_t pid_ = -1;
  int port_ = 0;
  std::string logFile_;
};

// Starts quillmere-scores with `args` and expects it to fail at once; its exit status and log.
int RunServerToFailure(const std::vector<std::string>& args, const std::string& logFile,
                       std::string& log);

}  // namespace scores_test
