// Builds the score URL and starts the browser on it.
#include "net/modInternet.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/system/Config.h"
#include "platform/system/Files.h"
#include "platform/system/MessageBox.h"
#include "platform/system/NewFile.h"
#include "platform/system/Paths.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/SettingsStore.h"

extern char** environ;

namespace modInternet {

namespace {

// A score column as text: a null gives the empty text, as a null does in a concatenation.
std::string TextOrEmpty(const store::Variant& v) { return v.IsNull() ? std::string() : v.ToText(); }

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program `name` would run as, searched on PATH when it has no "/"; empty when there is none.
std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

// Replaces "%s" by `url` and "%%" by "%"; `placed` tells whether the URL went in.
std::string WithUrl(const std::string& word, const std::string& url, bool& placed) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '%' && i + 1 < word.size() && (word[i + 1] == 's' || word[i + 1] == '%')) {
      if (word[++i] == 's') {
        out += url;
        placed = true;
      } else {
        out += '%';
      }
    } else {
      out += word[i];
    }
  }
  return out;
}

// The browser's argument list for `url`, the program found on PATH first; empty when there is
// none. $BROWSER as is usual: ":"-separated commands tried in order, each split on blanks, "%s"
// standing for the URL (else it comes last). Never a shell, so the URL stays one argument.
std::vector<std::string> BrowserCommand(const std::string& url) {
  const char* browser = std::getenv("BROWSER");
  if (!browser || !*browser) {
    std::string program = FindProgram("xdg-open");
    if (program.empty()) return {};
    return {program, url};
  }
  std::string entries = browser;
  for (size_t start = 0; start <= entries.size();) {
    size_t end = std::min(entries.find(':', start), entries.size());
    std::istringstream words(entries.substr(start, end - start));
    start = end + 1;
    std::string word;
    if (!(words >> word)) continue;
    std::vector<std::string> command = {FindProgram(word)};
    if (command[0].empty()) continue;
    bool placed = false;
    while (words >> word) command.push_back(WithUrl(word, url, placed));
    if (!placed) command.push_back(url);
    return command;
  }
  return {};
}

}  // namespace

std::string ScoreServerHost(const platform::Config& config) {
  std::string host = config.Value("ScoreServerHost", kDefaultScoreServerHost);
  // The URL adds "http://" and the path itself: a host written as a web address ("http://h:1/")
  // would double them.
  size_t scheme = host.find("://");
  if (scheme != std::string::npos &&
      std::all_of(host.begin(), host.begin() + static_cast<std::ptrdiff_t>(scheme),
                  [](unsigned char c) { return std::isalpha(c) != 0; }))
    host.erase(0, scheme + 3);
  while (!host.empty() && host.back() == '/') host.pop_back();
  // An empty entry would give "http:///...": it means the default, as a missing one does.
  return host.empty() ? kDefaultScoreServerHost : host;
}

std::string PercentEncode(const std::string& value) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string ScoreUrl(const store::Recordset& rs, const std::string& host) {
  const store::ScoreTextValues v =
      store::CutScoreTexts(rs.Fields("Score1st").ToText(), rs.Fields("Score2nd").ToText());

  return "http://" + host + "/qms/qmscores.asp?Submit=True" +
         "&i2dScore1=" + PercentEncode(TextOrEmpty(rs.Fields("Score1"))) +
         "&i2dScore2=" + PercentEncode(TextOrEmpty(rs.Fields("Score2"))) +
         "&i2dScore3=" + PercentEncode(TextOrEmpty(rs.Fields("Score3"))) +
         "&i3dScore1=" + PercentEncode(v.first) + "&i3dScore2=" + PercentEncode(v.penalty) +
         "&i3dScore3=" + PercentEncode(v.pitchBlack);
}

bool SubmitScores(const std::string& url, bool Silent, const std::string& folder) {
  // The scratch page the browser lookup was made for; kept for its life span only.
  std::string scratch = platform::ResolvePath(folder + "temp.htm");
  platform::WriteNewFile(scratch, "<HTML> <\\HTML>");

  bool started = false;
  std::string failure;
  std::vector<std::string> command = BrowserCommand(url);
  if (command.empty()) {
    failure = "Could not find your default internet browser!";
  } else {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, command[0].c_str(), nullptr, nullptr, argv.data(), environ) == 0)
      started = true;
    else
      failure = "Unable to open site.";
  }
  if (!started && !Silent)
    platform::MsgBox(failure, "Open Website", platform::MsgBoxButtons::OK,
                     platform::MsgBoxIcon::Exclamation);
  std::remove(scratch.c_str());
  return started;
}

}  // namespace modInternet
