// The executable's entry: rebuilds the raw command line and hands it to Main.
#include <ctime>
#include <random>
#include <string>

#include "app/Main.h"
#include "platform/EventPump.h"
#include "platform/Random.h"
#include "store/Program.h"

int main(int argc, char** argv) {
  std::string raw;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) raw += ' ';
    raw += argv[i];
  }
  // One generator for the whole run, seeded once here.
  platform::SeedRandom(std::random_device{}() ^ static_cast<uint32_t>(std::time(nullptr)));
  platform::InstallQuitSignals();
  store::Program program;
  return modWorld::Main(program, raw);
}
