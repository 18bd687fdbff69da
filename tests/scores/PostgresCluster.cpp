// Starts and stops the tests' PostgreSQL server.
#include "PostgresCluster.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <pqxx/pqxx>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Processes.h"

namespace scores_test {

namespace {

// A port nobody listens on just now.
int FreePort() {
  // The port is left 0 in the bind, so the kernel picks a free one; getsockname then reads which,
  // and close gives it up for the server to take.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace

// Keeps the one cluster in a static, so its destructor stops the server and deletes the folder
// when the program exits. A missing initdb is remembered and reported again without a new search;
// a thrown error is not, so the next call tries from the beginning.
PostgresCluster* PostgresCluster::Shared(std::string& why) {
  static std::unique_ptr<PostgresCluster> shared;
  static std::string failure;
  if (shared) return shared.get();
  if (!failure.empty()) {
    why = failure;
    return nullptr;
  }
  auto cluster = std::unique_ptr<PostgresCluster>(new PostgresCluster());
  for (const char* dir : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin"}) {
    if (access((std::string(dir) + "/initdb").c_str(), X_OK) == 0) {
      cluster->bin_ = dir;
      break;
    }
  }
  if (cluster->bin_.empty()) {
    why = failure = "PostgreSQL's initdb is not installed (Debian's postgresql-15): skipped";
    return nullptr;
  }
  char folder[] = "/tmp/qm_scores_pg_XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
  cluster->root_ = folder;
  cluster->data_ = cluster->root_ + "/data";
  std::filesystem::create_directory(cluster->data_);
  if (geteuid() == 0) {
    // PostgreSQL will not run as root: the cluster belongs to nobody.
    cluster->user_ = "nobody";
    passwd* pw = getpwnam("nobody");
    if (!pw) throw std::runtime_error("no user nobody");
    chmod(cluster->root_.c_str(), 0755);
    // The root folder changes hands too, because the server, running as nobody, creates its log
    // and its socket there.
    if (chown(cluster->root_.c_str(), pw->pw_uid, pw->pw_gid) != 0 ||
        chown(cluster->data_.c_str(), pw->pw_uid, pw->pw_gid) != 0)
      throw std::runtime_error("cannot give the cluster's folder to nobody");
  }
  // PostgreSQL refuses a data folder that is open to other users.
  chmod(cluster->data_.c_str(), 0700);
  std::string log = cluster->root_ + "/initdb.log";
  // Trust authentication and the superuser "scores" are what Url relies on: it names that user and
  // no password. The command runs in root_, a folder the unprivileged user can enter.
  if (RunCommand({cluster->bin_ + "/initdb", "-D", cluster->data_, "-U", "scores", "--auth=trust",
                  "-E", "UTF8", "--locale=C", "--no-sync"},
                 cluster->user_, log, cluster->root_) != 0)
    throw std::runtime_error("initdb failed, see " + log);
  cluster->port_ = FreePort();
  cluster->Start();
  shared = std::move(cluster);
  return shared.get();
}

PostgresCluster::~PostgresCluster() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

// The port and data folder stay the same over Stop and Start, so URLs handed out earlier work
// again. With -w, pg_ctl returns once the server is ready; fsync is off because the data is thrown
// away.
void PostgresCluster::Start() {
  std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k " +
                        root_ + " -c fsync=off -c max_connections=200";
  if (RunCommand({bin_ + "/pg_ctl", "-D", data_, "-o", options, "-l", root_ + "/server.log", "-w",
                  "start"},
                 user_, root_ + "/pg_ctl.log", root_) != 0)
    throw std::runtime_error("pg_ctl start failed, see " + root_ + "/server.log");
}

// Fast mode ends open sessions instead of waiting for them. Resume a paused cluster first, since a
// stopped process does not act on the shutdown request.
void PostgresCluster::Stop() {
  RunCommand({bin_ + "/pg_ctl", "-D", data_, "-m", "fast", "-w", "stop"}, user_,
             root_ + "/pg_ctl.log", root_);
}

void PostgresCluster::Pause(bool stop) {
  std::ifstream pidFile(data_ + "/postmaster.pid");
  pid_t postmaster = 0;
  // The file's first line is the postmaster's process id; a missing or unreadable file leaves 0 or
  // less, which is refused below.
  pidFile >> postmaster;
  if (postmaster <= 0) throw std::runtime_error("no postmaster.pid in " + data_);
  std::vector<pid_t> all = {postmaster};
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the parent comes after the command's closing parenthesis.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    // PostgreSQL's processes are direct children of the postmaster, so one level is enough. From
    // "4242 (postgres) S 4200 ..." the state is S and the parent 4200.
    if (parent == postmaster) all.push_back(static_cast<pid_t>(std::stol(entry.path().filename())));
  }
  for (pid_t pid : all) kill(pid, stop ? SIGSTOP : SIGCONT);
}

std::string PostgresCluster::Url(const std::string& database) const {
  return "postgresql://scores@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PostgresCluster::NewDatabase() {
  std::string name = "scores_" + std::to_string(++databases_);
  pqxx::connection admin(Url("postgres"));
  // CREATE DATABASE cannot run inside a transaction block, hence the nontransaction.
  pqxx::nontransaction work(admin);
  work.exec("CREATE DATABASE " + name);
  return Url(name);
}

}  // namespace scores_test
