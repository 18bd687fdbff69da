// Dispatch on the command line, the maintenance switches, the error report and the ending.
#include "app/Main.h"

#include <exception>
#include <iostream>
#include <new>
#include <optional>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Run3D.h"
#include "flat/FlatGame.h"
#include "net/modInternet.h"
#include "platform/system/Clock.h"
#include "platform/system/DisplayError.h"
#include "platform/system/EventPump.h"
#include "platform/system/Files.h"
#include "platform/system/MessageBox.h"
#include "platform/system/Signals.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/DatabaseRepair.h"
#include "store/Program.h"
#include "store/ProgramLock.h"

namespace app {

namespace {

// The score page for the stored scores, opened in the browser.
void SubmitScoreSwitch(store::SettingsStore& settings, const platform::Config& config,
                       const std::string& folder) {
  std::shared_ptr<store::Recordset> rs = settings.ReadRecord();
  std::string url = modInternet::ScoreUrl(*rs, modInternet::ScoreServerHost(config));
  modInternet::SubmitScores(url, false, folder);
}

// Runs the chosen path; errors go up to Main. The result is the exit status. A game and the
// switches that write the record take the folder's lock into `lock` first (held until Main
// ends), so a second one is refused instead of undoing the first one's writes. The switches that
// only read take it just for the start's repair, without waiting; under another's lock they
// repair nothing. Under the lock a database without a usable record is set aside and made anew,
// then what an earlier run left waiting is stored, before anything reads the record.
int Dispatch(store::Program& program, const std::string& raw,
             std::optional<store::ProgramLock>& lock, std::unique_ptr<Game3DObjects>& game3D) {
  Switch which = MatchSwitch(NormaliseCmdLine(raw));
  const store::ProgramFiles& files = program.Files;
  const std::string database = files.Path(store::ProgramFile::Database);
  // Installed: the user's folder and, the first time, their database.
  files.Prepare();
  // Every path: a linked database would get around its own folder's lock.
  store::DatabaseRepair::RefuseLink(database);
  std::optional<store::ProgramLock> forRepair;
  store::ProgramLock* held = nullptr;
  if (which != Switch::SubmitScore && which != Switch::SetupBackup) {
    lock.emplace(store::ProgramLock::Require(database));
    held = &*lock;
  } else if (forRepair.emplace(database); forRepair->Taken() && forRepair->WrongKind().empty()) {
    held = &*forRepair;
  }
  if (held && store::DatabaseRepair::RepairIfBroken(database, program.Log,
                                                    platform::FormatDateTime(program.Clock->Now())))
    held->HoldDatabase(database);
  if (which != Switch::None) {
    program.Store.Open(database);
    if (held) program.Store.StoreWaiting(*program.Clock);
    forRepair.reset();
    switch (which) {
      case Switch::SubmitScore:
        SubmitScoreSwitch(program.Store, program.Config, files.UserFolder());
        break;
      case Switch::SetupRestore:
        return program.Store.Restore(files.UserFolder()) ? 0 : 1;
      case Switch::SetupBackup:
        program.Store.Backup(files.UserFolder());
        break;
      case Switch::SetupReset:
        program.Store.Reset();
        break;
      case Switch::None:
        break;
    }
    return 0;
  }
  if (Is3DCmdLine(raw)) return Run3D(program, game3D);
  program.Store.Open(database);
  program.Store.StoreWaiting(*program.Clock);
  // Published once the first frame is up: reaching the session bus (or failing to, which may
  // start a helper program) need not hold up the window. Readers are answered by the loop anyway.
  std::optional<app::PublishedApplication> published;
  flat::RunFlatGame(program.Pump, program.Store, *program.Clock, program.Random,
                    [&] { published.emplace(program.Pump); });
  return 0;
}

// With a display, one box at the close lists what could not be stored (each line went to
// standard error when it happened).
void ShowNotStored(const std::string& text) {
  if (text.empty() || !platform::HaveDisplay()) return;
  // The quit that ended the game is over; the box is shown, and a signal while it is up closes it.
  platform::ClearQuit();
  platform::MsgBox("Not everything could be stored:\r\n" + text, "Quillmere",
                   platform::MsgBoxButtons::OK, platform::MsgBoxIcon::Exclamation);
}

}  // namespace

std::string ErrorReportText(int32_t number, const std::string& source,
                            const std::string& description, const std::string& cmdLine) {
  return "Error Number: " + std::to_string(number) + "\r\nSource: " + source +
         "\r\nDescription: " + description + "\r\nCmdLine: " + cmdLine;
}

void ReportError(const std::string& cmdLine, int32_t number, const std::string& source,
                 const std::string& description) {
  // Logged as well, so the report outlives its box.
  platform::MsgBox(ErrorReportText(number, source, description, cmdLine), "Orvanta Error",
                   platform::MsgBoxButtons::OK, platform::MsgBoxIcon::Critical, true);
}

int Main(store::Program& program, const std::string& rawCmdLine) {
  program.CmdLine = rawCmdLine;
  const std::string& cmdLine = program.CmdLine;
  int status = 0;
  std::optional<store::ProgramLock> lock;
  // The 3D game's objects outlive its run: the ending sequence below still needs them.
  std::unique_ptr<Game3DObjects> game3D;
  try {
    status = Dispatch(program, rawCmdLine, lock, game3D);
  } catch (const platform::RuntimeError& e) {
    ReportError(cmdLine, e.number, e.source, e.description);
    status = 1;
  } catch (const std::bad_alloc&) {
    ReportError(cmdLine, 7, platform::AppExeName(), platform::StandardDescription(7));
    status = 1;
  } catch (const std::exception& e) {
    ReportError(cmdLine, platform::kErrInvalidCall, platform::AppExeName(), e.what());
    status = 1;
  } catch (...) {
    ReportError(cmdLine, platform::kErrInvalidCall, platform::AppExeName(),
                platform::StandardDescription(platform::kErrInvalidCall));
    status = 1;
  }
  // The window taken away ended the game as a quit does; the ending below stores what it had, and
  // the program fails.
  if (platform::DisplayErrorSeen()) {
    program.Log.Report("Quillmere: the game's window was taken away (" +
                       platform::DisplayErrorText() + "); the game ends.");
    if (status == 0) status = 1;
  }
  // The ending sequence: nothing here reports, a failing step is skipped.
  if (Is3DCmdLine(rawCmdLine)) End3D(game3D.get());
  try {
    game3D.reset();
  } catch (...) {
  }
  // What is still waiting is written with the bounded wait; what is refused even then is said
  // however the game ended.
  std::string notStored;
  try {
    notStored = program.Store.Close();
  } catch (...) {
  }
  try {
    ShowNotStored(notStored);
  } catch (...) {
  }
  return status;
}

}  // namespace app
