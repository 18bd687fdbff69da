// The program's entry: reads the command line once and runs a maintenance switch or a game.
#pragma once
#include <cstdint>
#include <string>

namespace store {
struct Program;
}

namespace app {

// Dispatches on `rawCmdLine` (kept in `program`'s CmdLine): a maintenance switch, the 3D game
// ("/3d") or the flat game. Every error that reaches it is shown once by ReportError, then the
// ending sequence runs. The result is the process's exit status: non-zero after an error report or
// a failed restore.
int Main(store::Program& program, const std::string& rawCmdLine);

// The error report box: critical icon, OK, caption "Orvanta Error".
void ReportError(const std::string& cmdLine, int32_t number, const std::string& source,
                 const std::string& description);

// Its text, with CR LF between the lines and the command line as typed.
std::string ErrorReportText(int32_t number, const std::string& source,
                            const std::string& description, const std::string& cmdLine);

}  // namespace app
