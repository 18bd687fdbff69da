// Scratch files: made anew at their name, never through a link, gone again when writing fails.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/system/NewFile.h"
#include "platform/toolkit/RuntimeError.h"
#include "support/TempDir.h"

namespace {

class NewFileTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }
  support::TempDir temp_{"qm_newfile"};
  std::string dir_ = temp_.Str();
};

TEST_F(NewFileTest, ReplacesAFileOrALinkWithoutFollowingIt) {
  std::string path = dir_ + "/temp.htm";
  platform::WriteNewFile(path, "old and longer");
  platform::WriteNewFile(path, "new");
  EXPECT_EQ(Read(path), "new");

  for (const char* target : {"/missing-target", "/kept.txt"}) {
    SCOPED_TRACE(target);
    std::string pointed = dir_ + target;
    if (std::string(target) == "/kept.txt") std::ofstream(pointed) << "kept";
    std::filesystem::remove(path);
    ASSERT_EQ(symlink(pointed.c_str(), path.c_str()), 0);
    platform::WriteNewFile(path, "page");
    EXPECT_EQ(Read(path), "page");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    if (std::string(target) == "/kept.txt")
      EXPECT_EQ(Read(pointed), "kept");
    else
      EXPECT_FALSE(Exists(pointed));
  }
}

// A full disk is stood in for by a file size limit of 4 bytes (in a child, as the limit is the
// process's): the write fails part way, the error says so, and no partial file stays.
TEST_F(NewFileTest, AFailedWriteLeavesNothingBehind) {
  std::string path = dir_ + "/backup.ini.tmp";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      platform::WriteNewFile(path, "UPDATE Settings SET Score1=1 WHERE ID=1;");
    } catch (const platform::RuntimeError& e) {
      _exit(e.number == 61 && e.description.find(path) != std::string::npos ? 0 : 2);
    }
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: nothing raised, 2: not error 61 naming the file";
  EXPECT_FALSE(Exists(path));
}

TEST_F(NewFileTest, AFolderThatCannotBeWrittenRaises75) {
  try {
    platform::WriteNewFile(dir_ + "/no-such-folder/temp.htm", "x");
    ADD_FAILURE() << "expected 75";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, 75);
  }
}

}  // namespace
