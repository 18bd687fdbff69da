// Reading the command line: the maintenance switches' normal form and the 3D switch.
#pragma once
#include <string>

namespace app {

enum class Switch { None, SubmitScore, SetupRestore, SetupBackup, SetupReset };

// "+", then "%20", then any other "%" become spaces; lower-cased, trimmed, all spaces removed.
// So "Submit+Score", "setup%20backup" and "/SETUP RESET" read as "submitscore", ...
std::string NormaliseCmdLine(const std::string& raw);

// The maintenance switch a normalised command line names, with or without a leading "-" or "/".
Switch MatchSwitch(const std::string& normalised);

// The 3D game is asked for only by the raw line, trimmed and lower-cased, being exactly "/3d".
bool Is3DCmdLine(const std::string& raw);

}  // namespace app
