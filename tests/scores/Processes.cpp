// Starting and stopping the server and helper commands for the tests.
#include "Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

// Starts child processes with posix_spawn, collects their exit statuses and reads back their logs.
// RunCommand waits for its child to end, while ServerProcess keeps the child running and learns
// its port from the log. Spawn appends to the log, so a ServerProcess needs a log file of its own:
// an older "listening" line would be matched first. The children inherit the environment declared
// here.
extern char** environ;

namespace scores_test {

namespace {

// Returns the child's id, or -1 when it could not start. args borrows the strings of argv, which
// must not be empty. The file actions run in the order added, so a relative log path is resolved
// before the change of folder.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& log,
            const std::string& cwd = "") {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!log.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int WaitFor(pid_t pid) {
  int status = 0;
  // A signal arriving in this process can interrupt the wait, which is then simply repeated.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

int RunCommand(std::vector<std::string> argv, const std::string& user, const std::string& log,
               const std::string& cwd) {
  // The "--" ends runuser's own options, so those of the command reach the command.
  if (!user.empty() && geteuid() == 0) argv.insert(argv.begin(), {"runuser", "-u", user, "--"});
  pid_t pid = Spawn(argv, log, cwd);
  return pid < 0 ? -1 : WaitFor(pid);
}

ServerProcess::ServerProcess(const std::vector<std::string>& args, const std::string& logFile)
    : logFile_(logFile) {
  std::vector<std::string> argv = {QM_SCORES_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = Spawn(argv, logFile_);
  if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
  static const std::regex listening(R"(listening on http://[^ ]*:(\d+)/)");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::smatch m;
    std::string log = Log();
    if (std::regex_search(log, m, listening)) {
      port_ = std::stoi(m[1]);
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has already reaped the child, so its id may be reused and must not be signalled
      // again.
      pid_ = -1;
      throw std::runtime_error("the server ended at its start: " + Log());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A constructor that throws gets no destructor call, so the child has to be ended here.
  Kill();
  throw std::runtime_error("the server did not listen within a minute: " + Log());
}

ServerProcess::~ServerProcess() { Kill(); }

int ServerProcess::Terminate() {
  if (pid_ < 0) return -1;
  kill(pid_, SIGTERM);
  return Wait();
}

void ServerProcess::Kill() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  Wait();
}

// Clearing pid_ makes a later Terminate or Kill, the destructor's included, do nothing.
int ServerProcess::Wait() {
  int status = WaitFor(pid_);
  pid_ = -1;
  return status;
}

std::string ServerProcess::Log() const { return ReadAll(logFile_); }

// Waits without a time limit, so `args` must be ones the program refuses. The returned log
// includes whatever the file held before.
int RunServerToFailure(const std::vector<std::string>& args, const std::string& logFile,
                       std::string& log) {
  std::vector<std::string> argv = {QM_SCORES_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  int status = RunCommand(argv, "", logFile);
  log = ReadAll(logFile);
  return status;
}

}  // namespace scores_test
