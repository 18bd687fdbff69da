// Path splitting, file tests, whole files, the text helpers, random ranges, distance and the pump.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/scene/Types.h"
#include "platform/system/DataFile.h"
#include "platform/system/EventPump.h"
#include "platform/system/Files.h"
#include "platform/system/Random.h"
#include "platform/system/Signals.h"
#include "platform/system/Timer.h"
#include "platform/toolkit/RuntimeError.h"
#include "platform/toolkit/Text.h"
#include "support/FifoUnblocker.h"
#include "support/TempDir.h"

using namespace platform;

TEST(Files, ParentPathAndFileTitle) {
  struct Case {
    const char* path;
    const char* parent;
    const char* title;
  } cases[] = {
      {"C:\\Games\\Quillmere\\city.px", "C:\\Games\\Quillmere", "city.px"},
      {"/usr/share/file.txt", "/usr/share", "file.txt"},
      {"/file", "/", "file"},
      {"\\file", "\\", "file"},
      {"folder/", "folder", ""},
      {"name.txt", "", "name.txt"},
      {"", "", ""},
      // Both separators: a "/" anywhere wins, so the backslash is part of the name.
      {"a\\b/c\\d", "a\\b", "c\\d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ParentPath(c.path), c.parent);
    EXPECT_EQ(FileTitle(c.path), c.title);
  }
}

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ + "/File.txt") << "abc";
    std::filesystem::create_directory(dir_ + "/Sub");
  }
  support::TempDir temp_{"qm_files"};
  std::string dir_ = temp_.Str();
};

TEST_F(TempFolder, PathExistsFollowsFileOnly) {
  std::optional<bool> none, fileOnly = true, notFileOnly = false;
  struct Case {
    std::string path;
    std::optional<bool> fileOnly;
    bool exists;
  } cases[] = {
      {"", none, false},
      {dir_ + "/File.txt", none, true},
      {dir_ + "/file.TXT", fileOnly, true},  // matched ignoring case
      {dir_ + "/File.txt", notFileOnly, true},
      {dir_ + "/Sub", fileOnly, false},  // a folder is not a file
      {dir_ + "/Sub", none, true},
      {dir_ + "/Sub/", notFileOnly, false},  // ends in a separator
      {dir_ + "/Sub/", none, true},
      {dir_ + "\\Sub", none, true},  // backslashes are the game's separators
      {dir_ + "/Missing.txt", none, false},
      {"File.txt", fileOnly, false},  // no folder part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.fileOnly ? (*c.fileOnly ? " true" : " false") : " none"));
    EXPECT_EQ(PathExists(c.path, c.fileOnly), c.exists);
  }
}

namespace {
// Whole-file reads into a string and into a reused buffer: the same bytes and the same errors.
using WholeRead = std::function<std::string(const std::string& path, uint64_t limit)>;

WholeRead IntoString() {
  return [](const std::string& path, uint64_t limit) { return ReadWholeFile(path, limit); };
}

// One buffer for every read made through the function, as a map and its continuations share one.
WholeRead IntoBuffer() {
  auto buffer = std::make_shared<FileBuffer>();
  return [buffer](const std::string& path, uint64_t limit) {
    return std::string(ReadWholeFile(path, limit, *buffer));
  };
}
}  // namespace

TEST_F(TempFolder, WholeFilesRoundTripBytesExactly) {
  for (const auto& [name, read] : {std::pair{"string", IntoString()}, {"buffer", IntoBuffer()}}) {
    SCOPED_TRACE(name);
    std::string bytes("line\r\nwith \0 nul and \xE9", 22);
    WriteWholeFile(dir_ + "/out.bin", bytes);
    EXPECT_EQ(read(dir_ + "/out.bin", kSettingsFileLimit), bytes);
    // Shorter, then longer than anything read before: a reused buffer shows exactly the file.
    WriteWholeFile(dir_ + "/out.bin", "ab");
    EXPECT_EQ(read(dir_ + "/out.bin", kSettingsFileLimit), "ab");
    const std::string longer(100000, 'y');
    WriteWholeFile(dir_ + "/out.bin", longer);
    EXPECT_EQ(read(dir_ + "/out.bin", kSettingsFileLimit), longer);
    WriteWholeFile(dir_ + "/out.bin", "");
    EXPECT_EQ(read(dir_ + "/out.bin", kSettingsFileLimit), "");
    try {
      read(dir_ + "/nothing.txt", kSettingsFileLimit);
      ADD_FAILURE() << "a missing file must raise";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.number, 53);
      EXPECT_EQ(e.description, "File not found: " + dir_ + "/nothing.txt");
      EXPECT_EQ(e.source, platform::AppExeName());
    }
  }
}

TEST_F(TempFolder, FileSizeIsThatOfARegularFileOnly) {
  const std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    uint64_t size;
  } cases[] = {
      {dir_ + "/File.txt", 3},
      {dir_ + "\\file.TXT", 3},  // found as PathExists finds it
      {dir_ + "/Sub", 0},
      {dir_ + "/Missing.txt", 0},
      {fifo, 0},  // and it does not wait for a writer
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileSize(c.path), c.size);
  }
}

// Data files are plain files of a sane length: a FIFO (which would block the open for good), a
// link to /dev/zero (which would read until memory runs out) and an overlong file each get an
// error naming the file at once. Should the open block after all, a writer ends the wait so the
// test fails instead of hanging.
TEST_F(TempFolder, WholeFileReadsTakeOnlyRegularFilesOfTheirKindsLength) {
  const std::string fifo = dir_ + "/backup.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir_ + "/zero.px");
  std::ofstream(dir_ + "/big.ini") << std::string(platform::kSettingsFileLimit + 1, 'x');
  support::FifoUnblocker unblock(fifo);
  struct Case {
    std::string path;
    uint64_t limit;
    std::string description;
  };
  for (const auto& [name, read] : {std::pair{"string", IntoString()}, {"buffer", IntoBuffer()}})
    for (const Case& c :
         {Case{fifo, platform::kSettingsFileLimit, "Not a regular file: " + fifo},
          Case{dir_ + "/zero.px", platform::kMapFileLimit,
               "Not a regular file: " + dir_ + "/zero.px"},
          Case{dir_ + "/big.ini", platform::kSettingsFileLimit,
               "File too large: " + dir_ + "/big.ini has " +
                   std::to_string(platform::kSettingsFileLimit + 1) + " bytes, at most " +
                   std::to_string(platform::kSettingsFileLimit) + " are read"}}) {
      SCOPED_TRACE(c.path + " into a " + name);
      try {
        read(c.path, c.limit);
        ADD_FAILURE() << "must raise";
      } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number, platform::kErrPathAccess);
        EXPECT_EQ(e.description, c.description);
      }
    }
  // The same long file is fine for a kind that may be that long.
  EXPECT_EQ(ReadWholeFile(dir_ + "/big.ini", platform::kMapFileLimit).size(),
            platform::kSettingsFileLimit + 1);
  FileBuffer buffer;
  EXPECT_EQ(ReadWholeFile(dir_ + "/big.ini", platform::kMapFileLimit, buffer),
            std::string(platform::kSettingsFileLimit + 1, 'x'));
}

TEST(Text, SplitFirst) {
  struct Case {
    const char* text;
    const char* sep;
    const char* first;
    const char* rest;
  } cases[] = {
      {"warp  10 20 ", " ", "warp", "10 20"},
      {"  warp 10", " ", "", "warp 10"},  // a leading blank is the first separator
      {"a,b,c", ",", "a", "b,c"},
      {"  alone  ", " x ", "alone", ""},
      {"KeyValue", "v", "KeyValue", ""},  // case-sensitive
      {"", " ", "", ""},
      {"::x", "::", "", "x"},
      {" go on ", "", "", "go on"},  // an empty separator is found at the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(SplitFirst(text, c.sep), c.first);
    EXPECT_EQ(text, c.rest);
  }
}

TEST(Random, RandomBetweenStaysInItsHalfOpenRange) {
  platform::Random gen(7);
  int32_t one = 1, low = -3, high = 4;
  float smallest = 100, largest = -100;
  for (int i = 0; i < 2000; ++i) {
    float r = RandomBetween(gen, one, one);
    EXPECT_GE(r, 1.0f);
    EXPECT_LT(r, 2.0f);
    float s = RandomBetween(gen, low, high);
    smallest = std::min(smallest, s);
    largest = std::max(largest, s);
  }
  EXPECT_GE(smallest, -3.0f);
  EXPECT_LT(largest, 5.0f);
  EXPECT_GT(largest - smallest, 7.0f) << "draws should cover the range";
  // Consecutive draws differ: the generator is not reseeded per call.
  EXPECT_NE(RandomBetween(gen, low, high), RandomBetween(gen, low, high));
  int32_t min = INT32_MIN, max = INT32_MAX;
  EXPECT_THROW(RandomBetween(gen, min, max), platform::RuntimeError);
  // Generators share nothing: the same seed repeats its run whatever another one drew meanwhile.
  platform::Random a(99), b(99);
  const float first = RandomUnit(a);
  for (int i = 0; i < 5; ++i) RandomUnit(gen);
  EXPECT_EQ(RandomUnit(b), first);
}

// A draw just below 1 must not round up to high + 1. The seed is one whose first draw is the
// largest number below 1, found by searching the generator.
TEST(Random, RandomBetweenNeverReachesHighPlusOne) {
  constexpr uint32_t kSeedOfLargestDraw = 14784396;
  platform::Random gen(kSeedOfLargestDraw);
  ASSERT_EQ(platform::RandomUnit(gen), std::nextafter(1.0f, 0.0f))
      << "the generator changed: find a new seed";
  struct Case {
    int32_t low, high;
  } cases[] = {{1, 1}, {0, 0}, {-1, -1}, {7, 8}, {-3, 4}};
  for (const Case& c : cases) {
    gen.Seed(kSeedOfLargestDraw);
    float v = RandomBetween(gen, c.low, c.high);
    EXPECT_LT(v, static_cast<float>(c.high) + 1.0f) << c.low << ".." << c.high;
    EXPECT_GE(v, static_cast<float>(c.high)) << c.low << ".." << c.high;
  }
}

TEST(Vector, Distance3) {
  struct Case {
    float x1, y1, z1, x2, y2, z2, d;
  } cases[] = {
      {0, 0, 0, 3, 4, 12, 13},
      {-1, -2, -3, 2, 2, 9, 13},  // differences, not sums
      {5, 5, 5, 5, 5, 5, 0},
      {1e20f, 0, 0, 0, 0, 0, 1e20f},  // squares beyond single precision still work
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(scene::Distance3(c.x1, c.y1, c.z1, c.x2, c.y2, c.z2), c.d)
        << c.x1 << "," << c.y1;
}

// The pump is where the 3D game's timers tick: a due timer ticks inside it, a disabled one never.
TEST(EventPump, PumpMessagesRunsDueTimers) {
  int ticks = 0, quiet = 0;
  platform::EventPump pump;
  platform::Timer timer(
      pump, [&] { ++ticks; }, 1, true);
  platform::Timer disabled(
      pump, [&] { ++quiet; }, 1, false);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (ticks == 0 && std::chrono::steady_clock::now() < until) {
    pump.PumpMessages();
    if (ticks == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(quiet, 0);
}

TEST(Files, AppPathIsTheExecutablesFolder) {
  std::string app = AppPath();
  ASSERT_FALSE(app.empty());
  EXPECT_EQ(app.back(), '/');
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  ASSERT_GT(n, 0);
  EXPECT_EQ(app + FileTitle(std::string(buf, static_cast<size_t>(n))),
            std::string(buf, static_cast<size_t>(n)));
}

TEST(Text, TrimLowerAndReplace) {
  struct Case {
    const char* text;
    const char* trimmed;
    const char* lowered;
  } cases[] = {
      {"  City.PX  ", "City.PX", "  city.px  "},
      {"\tTab ", "\tTab", "\ttab "},  // only spaces are trimmed
      {"    ", "", "    "},
      {"", "", ""},
      {"\xC9T\xC9", "\xC9T\xC9", "\xC9t\xC9"},  // bytes beyond ASCII stay as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Trim(c.text), c.trimmed);
    EXPECT_EQ(TrimView(c.text), c.trimmed);
    EXPECT_EQ(Lower(c.text), c.lowered);
  }
  struct Swap {
    const char* text;
    const char* what;
    const char* with;
    const char* result;
  } swaps[] = {
      {"a+b+c", "+", " ", "a b c"},
      {"%20%20", "%20", " ", "  "},
      {"aaa", "a", "aa", "aaaaaa"},  // what was put in is not scanned again
      {"C:\\Objects\\x", "\\Objects", "\\Textures", "C:\\Textures\\x"},
      {"keep", "", "x", "keep"},  // nothing to find: unchanged, and no endless loop
  };
  for (const Swap& c : swaps) EXPECT_EQ(ReplaceAll(c.text, c.what, c.with), c.result) << c.text;
}

// One quit state from outside the game: a signal, or the desktop's quit as the pump heard it;
// cleared for a new game.
TEST(EventPump, OneQuitState) {
  platform::ClearQuit();
  EXPECT_FALSE(QuitRequested());
  NoteDesktopQuit();
  EXPECT_TRUE(QuitRequested());
  ClearQuit();
  EXPECT_FALSE(QuitRequested());

  InstallQuitSignals();
  std::raise(SIGTERM);
  EXPECT_TRUE(QuitRequested());
  platform::EventPump().PumpMessages();  // the windows hear of it; the state stays
  EXPECT_TRUE(QuitRequested());
  ClearQuit();
  EXPECT_FALSE(QuitRequested());
}
