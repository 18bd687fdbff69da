// What lives as long as the program: its command line, data folder, database and settings.
#pragma once
#include <memory>
#include <string>

#include "platform/system/Clock.h"
#include "platform/system/Config.h"
#include "platform/system/EventPump.h"
#include "platform/system/Log.h"
#include "platform/system/Random.h"
#include "store/ProgramFiles.h"
#include "store/SettingsStore.h"

namespace store {

// Made by main and handed down to whatever needs a part of it; nothing reaches it otherwise.
struct Program {
  Program() = default;
  // The clock points into the program itself.
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The command line as the program was started with it (arguments joined by single spaces).
  std::string CmdLine;
  // Where every file of the program is: the program folder, or the installed prefix and the
  // user's own folders.
  ProgramFiles Files = ProgramFiles::Find();
  // Files.DataPath() once the 3D game starts: the root of Objects, Textures and sounds.
  std::string DataPath;
  // Where the program's reports and console lines go: standard error until the program (main, a
  // session) sets a sink. Copies of it are handed to whatever writes lines.
  platform::Log Log;
  // The Settings record and the one database connection, opened by the path the command line
  // chose; the record's columns while the 3D game runs are its Record.
  SettingsStore Store{Log};
  // Quillmere.ini as shipped, then the user's own (installed), read once at start.
  platform::Config Config{Files.SettingsFiles()};
  // The window loop: the windows and timers of both games register with it and are served by it.
  platform::EventPump Pump;
  // The one random generator of the run.
  platform::Random Random;
  // What "now" is for every date-time the program reads or stores; tests point it at a fake one.
  platform::SystemClock SystemTime;
  const platform::Clock* Clock = &SystemTime;
};

}  // namespace store
