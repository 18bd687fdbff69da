// The score URL from the stored record, and starting the browser on it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "net/modInternet.h"
#include "platform/system/Config.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/SettingsStore.h"
#include "support/ExpectError.h"
#include "support/SchemaDatabase.h"
#include "support/TempDir.h"

using support::ExpectError;

namespace {

// Turns a stored settings record into a score URL, chooses its host and starts a browser on it,
// checking each step. The record tests write columns of the Settings row, read them back through
// the store and compare the whole URL. The host tests set an environment variable against an ini
// file. The launch tests use shell scripts as browsers; a script records its arguments in a file,
// which the test polls for because the script is a separate process. Environment variables belong
// to the whole process, so a value left set would reach later tests.
class ScoreUrlTest : public ::testing::Test {
 protected:
  // Columns not named in the assignments keep their value, including one written by an earlier
  // call in the same test.
  std::string Url(const std::string& assignments) {
    t_.Exec("UPDATE Settings SET " + assignments + " WHERE ID=1;");
    store::SettingsStore settings;
    settings.Open(t_.File());
    std::shared_ptr<store::Recordset> rs = settings.ReadRecord();
    EXPECT_NE(rs->State(), 0);
    return modInternet::ScoreUrl(*rs, "host.test");
  }
  support::SchemaDatabase t_;
};

}  // namespace

TEST_F(ScoreUrlTest, SixScoresFromTheRecord) {
  // In the first row '2nd 12(s) 34(s)' is cut at ") ": what follows gives 34, and what precedes
  // gives 12 once "2nd " and "(s" are gone. Without a ") " the third value of '2nd 9(s)' starts as
  // "nd 9(s)" and ends as "nd 9". A NULL score leaves its key with an empty value.
  struct Case {
    const char* assignments;
    const char* query;
  } cases[] = {
      {"Score1=40, Score2=55, Score3=61, Score1st='1st 56(s)', Score2nd='2nd 12(s) 34(s)'",
       "Submit=True&i2dScore1=40&i2dScore2=55&i2dScore3=61&i3dScore1=56&i3dScore2=12&i3dScore3=34"},
      // No ") ": the third value is the text from its second character.
      {"Score1=NULL, Score2=0, Score3=0, Score1st='1st 1st 7(s)(s)', Score2nd='2nd 9(s)'",
       "Submit=True&i2dScore1=&i2dScore2=0&i2dScore3=0&i3dScore1=7&i3dScore2=9&i3dScore3=nd%209"},
      // Anything but plain characters is percent-encoded and cannot add keys.
      {"Score1=0, Score2=0, Score3=0, Score1st='1st 5&i2dScore1=999(s)', "
       "Score2nd='2nd a b(s) 3(s)'",
       "Submit=True&i2dScore1=0&i2dScore2=0&i2dScore3=0&i3dScore1=5%26i2dScore1%3D999"
       "&i3dScore2=a%20b&i3dScore3=3"},
      // Each removal is one pass: pieces that meet after a removal stay.
      {"Score1=1, Score2=2, Score3=3, Score1st='1s1st t 8((s)s)', Score2nd='2n2nd d 4(s) 5((s)s)'",
       "Submit=True&i2dScore1=1&i2dScore2=2&i2dScore3=3&i3dScore1=1st%208%28s%29"
       "&i3dScore2=2nd%204&i3dScore3=5%28s%29"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignments);
    EXPECT_EQ(Url(c.assignments), std::string("http://host.test/qms/qmscores.asp?") + c.query);
  }
}

TEST_F(ScoreUrlTest, UncuttableScoreTextsRaise) {
  ExpectError(5, [&] { Url("Score2nd=''"); });
  // Score2nd is written again because the empty text from the call above is still in the row and
  // could raise 5 before the null Score1st raises 94.
  ExpectError(94, [&] { Url("Score2nd='2nd 1(s) 2(s)', Score1st=NULL"); });
}

TEST(ScoreServerHost, EnvironmentOverridesTheIniFile) {
  support::TempDir temp("qm_ini");
  const std::string dir = temp.Str();
  // The temporary stream closes at the end of this statement, so the text is on disk before a
  // Config reads it.
  std::ofstream(dir + "/Quillmere.ini") << "[Quillmere]\nScoreServerHost = from.ini\n";
  // A value inherited from the calling shell would hide both the default and the ini file.
  unsetenv("QUILLMERE_SCORESERVERHOST");
  EXPECT_EQ(modInternet::ScoreServerHost(platform::Config(dir + "/none.ini")),
            modInternet::kDefaultScoreServerHost);
  const platform::Config config(dir + "/Quillmere.ini");
  EXPECT_EQ(modInternet::ScoreServerHost(config), "from.ini");
  // The config was built before this call, yet the new value must win: the variable is read at
  // each lookup, not when the config is made.
  setenv("QUILLMERE_SCORESERVERHOST", "from.env", 1);
  EXPECT_EQ(modInternet::ScoreServerHost(config), "from.env");
  setenv("QUILLMERE_SCORESERVERHOST", "", 1);  // empty: the default, not an empty host
  // The ini file still names from.ini here, so an empty variable skips the file as well.
  EXPECT_EQ(modInternet::ScoreServerHost(config), modInternet::kDefaultScoreServerHost);
  unsetenv("QUILLMERE_SCORESERVERHOST");
}

TEST(ScoreServerHost, AWebAddressGivesTheExactUrl) {
  support::SchemaDatabase t;
  t.Exec(
      "UPDATE Settings SET Score1=40, Score2=55, Score3=61, Score1st='1st 56(s)', "
      "Score2nd='2nd 12(s) 34(s)' WHERE ID=1;");
  store::SettingsStore settings;
  settings.Open(t.File());
  std::shared_ptr<store::Recordset> rs = settings.ReadRecord();
  const std::string query =
      "/qms/qmscores.asp?Submit=True&i2dScore1=40&i2dScore2=55&i2dScore3=61&i3dScore1=56&"
      "i3dScore2=12&i3dScore3=34";
  // The setting may be a bare host or a web address. A scheme in either letter case and the
  // trailing slashes are dropped, a port is kept, and the result starts with http even for an
  // https setting.
  struct Case {
    const char* setting;
    std::string url;
  } cases[] = {
      {"127.0.0.1:18080", "http://127.0.0.1:18080" + query},
      {"http://127.0.0.1:18080/", "http://127.0.0.1:18080" + query},
      {"HTTP://scores.example:8080", "http://scores.example:8080" + query},
      {"https://scores.example//", "http://scores.example" + query},
      {"scores.example/", "http://scores.example" + query},
      {"[::1]:18080/", "http://[::1]:18080" + query},
      // Nothing left of it: the default, as an empty entry.
      {"http:///", std::string("http://") + modInternet::kDefaultScoreServerHost + query},
  };
  support::TempDir temp("qm_ini");
  // No such file exists, so only the variable can supply a host.
  const platform::Config config(temp.Str() + "/none.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    setenv("QUILLMERE_SCORESERVERHOST", c.setting, 1);
    EXPECT_EQ(modInternet::ScoreUrl(*rs, modInternet::ScoreServerHost(config)), c.url);
  }
  unsetenv("QUILLMERE_SCORESERVERHOST");
}

namespace {

class SubmitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string, because the pointer from getenv may not outlive a later setenv.
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    if (const char* b = std::getenv("BROWSER")) oldBrowser_ = b;
    unsetenv("DISPLAY");
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    // Empty stands for a variable that was unset or empty; both end up unset.
    if (oldBrowser_.empty())
      unsetenv("BROWSER");
    else
      setenv("BROWSER", oldBrowser_.c_str(), 1);
  }
  // A browser that writes its arguments, one a line, to `out`.
  std::string RecordingBrowser(const std::string& out) {
    std::string script = folder_ + "browser";
    // The script writes a .part file and then renames it, so a reader finds either no file or a
    // complete one. mv has its full path because a test may reduce PATH to a folder without it.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << out
                          << ".part && /bin/mv " << out << ".part " << out << "\n";
    chmod(script.c_str(), 0755);
    return script;
  }
  // Polls for up to 500 x 10 ms, about five seconds. On a timeout the returned text matches no
  // expected arguments, so the comparison fails and shows why.
  static std::string WaitForFile(const std::string& path) {
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(path);
      if (in) return std::string(std::istreambuf_iterator<char>(in), {});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "<never written>";
  }
  // stat follows links, so a dangling link counts as missing.
  bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
  // Must stay above folder_, whose initializer reads it.
  support::TempDir temp_{"qm_net"};
  std::string folder_ = temp_.Str() + "/";
  std::string oldPath_, oldBrowser_;
};

}  // namespace

TEST_F(SubmitTest, BrowserGetsTheUrlAsOneArgument) {
  // The space, the semicolon, the ampersand and $( ) would each mean something to a shell.
  std::string url = "http://h/qms/qmscores.asp?Submit=True&i2dScore1=1 2;$(touch x)";
  setenv("BROWSER", RecordingBrowser(folder_ + "args").c_str(), 1);
  EXPECT_TRUE(modInternet::SubmitScores(url, true, folder_));
  // Arguments are recorded one a line, so a single line proves the URL was not split at its space.
  EXPECT_EQ(WaitForFile(folder_ + "args"), url + "\n");
  EXPECT_FALSE(Exists(folder_ + "temp.htm"));
  EXPECT_FALSE(Exists(folder_ + "x")) << "the URL went through a shell";
}

TEST_F(SubmitTest, BrowserEntriesAreTriedInOrderWithTheUrlForPercentS) {
  const std::string url = "http://h/page?a=1&b=%41";
  const std::string rec = RecordingBrowser(folder_ + "args");
  // Entries are separated by colons, and empty or missing ones are skipped. The URL replaces %s
  // or, without one, is added as the last argument; %% gives one percent sign, while the %41
  // inside the URL stays as it is. In the last row the first entry starts, so "later" is not
  // tried.
  struct Case {
    std::string browser, args;
  } cases[] = {
      {rec, url + "\n"},
      {folder_ + "missing:" + rec + " --new-window %s", "--new-window\n" + url + "\n"},
      {":" + rec + " --open=%s   --share=100%%", "--open=" + url + "\n--share=100%\n"},
      {rec + " -x:" + folder_ + "later", "-x\n" + url + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.browser);
    // Without this the wait below would return the previous row's record at once.
    std::filesystem::remove(folder_ + "args");
    setenv("BROWSER", c.browser.c_str(), 1);
    EXPECT_TRUE(modInternet::SubmitScores(url, true, folder_));
    EXPECT_EQ(WaitForFile(folder_ + "args"), c.args);
  }
}

TEST_F(SubmitTest, XdgOpenOnThePathWhenBrowserIsUnset) {
  unsetenv("BROWSER");
  std::string bin = folder_ + "bin";
  std::filesystem::create_directory(bin);
  // The output path is written inside the script, so moving the script does not change where it
  // records.
  std::filesystem::rename(RecordingBrowser(folder_ + "args"), bin + "/xdg-open");
  // PATH holds only this folder, which keeps an installed xdg-open from being found instead.
  setenv("PATH", bin.c_str(), 1);
  EXPECT_TRUE(modInternet::SubmitScores("http://h/page", true, folder_));
  EXPECT_EQ(WaitForFile(folder_ + "args"), "http://h/page\n");
}

TEST_F(SubmitTest, NoBrowserAtAll) {
  unsetenv("BROWSER");
  setenv("PATH", folder_.c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(modInternet::SubmitScores("http://h/page", true, folder_));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "Silent shows no box";
  EXPECT_FALSE(Exists(folder_ + "temp.htm"));

  // Reading the captured text ended the first capture, so the second call needs its own.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(modInternet::SubmitScores("http://h/page", false, folder_));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Open Website"), std::string::npos) << err;
  EXPECT_NE(err.find("Could not find your default internet browser!"), std::string::npos) << err;

  // One missing program, two missing programs, and a list with nothing but blanks in it.
  for (std::string browser :
       {folder_ + "gone", folder_ + "gone:" + folder_ + "also-gone %s", std::string(" : ")}) {
    setenv("BROWSER", browser.c_str(), 1);
    EXPECT_FALSE(modInternet::SubmitScores("http://h/page", true, folder_)) << browser;
  }
}

TEST_F(SubmitTest, ABrowserThatCannotStart) {
  std::string broken = folder_ + "broken";
  // The file exists and is executable, so the search finds it and the failure comes only on
  // starting it. That gives a different message from finding no browser.
  std::ofstream(broken) << "#!/nonexistent/interpreter\n";
  chmod(broken.c_str(), 0755);
  setenv("BROWSER", broken.c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(modInternet::SubmitScores("http://h/page", false, folder_));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unable to open site."), std::string::npos) << err;
  EXPECT_FALSE(Exists(folder_ + "temp.htm"));
}

TEST_F(SubmitTest, AnUnwritableFolderRaisesAndStartsNothing) {
  setenv("BROWSER", RecordingBrowser(folder_ + "args").c_str(), 1);
  // The folder does not exist, so the page cannot be written, and the error is raised even though
  // the call is silent.
  EXPECT_THROW(modInternet::SubmitScores("http://h/page", true, folder_ + "missing/"),
               platform::RuntimeError);
  EXPECT_FALSE(Exists(folder_ + "args"));
}

// A link lying at temp.htm (dangling or not) is replaced, never written through.
TEST_F(SubmitTest, ALinkAtTheScratchPageIsNotFollowed) {
  setenv("BROWSER", RecordingBrowser(folder_ + "args").c_str(), 1);
  const std::string outside = folder_ + "outside.htm";
  ASSERT_EQ(symlink(outside.c_str(), (folder_ + "temp.htm").c_str()), 0);
  EXPECT_TRUE(modInternet::SubmitScores("http://h/page", true, folder_));
  // Writing through the link would have created this file.
  EXPECT_FALSE(Exists(outside));
  struct stat st;
  // lstat looks at the link itself, so failure means that not even a dangling link is left.
  EXPECT_NE(lstat((folder_ + "temp.htm").c_str(), &st), 0) << "temp.htm is removed afterwards";
}
