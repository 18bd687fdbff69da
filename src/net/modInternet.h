// Score submission: the score page's URL from the stored record, opened in the user's browser.
#pragma once
#include <string>

#include "platform/system/Config.h"
#include "store/Recordset.h"

namespace modInternet {

// The score server's host: ScoreServerHost of Quillmere.ini (QUILLMERE_SCORESERVERHOST wins),
// else kDefaultScoreServerHost. A scheme before it ("http://") and slashes after it are dropped,
// so that the URL stays "http://" + host + "/qms/...".
inline constexpr const char* kDefaultScoreServerHost = "scores.quillmere.example";
std::string ScoreServerHost(const platform::Config& config);

// "http://" + host + "/qms/qmscores.asp?Submit=True&i2dScore1=..." with the six scores of the
// current row of `rs`: Score1..3 as stored (a null gives an empty value), then the seconds cut
// from Score1st ("1st 56(s)") and Score2nd ("2nd 12(s) 34(s)"). Each value is percent-encoded
// (digits stay as they are). A Score2nd without "(" raises 5; a null score text raises 94.
std::string ScoreUrl(const store::Recordset& rs, const std::string& host);

// Letters, digits and "-._~" unchanged, every other byte as %XX.
std::string PercentEncode(const std::string& value);

// Opens `url` with $BROWSER if set (":"-separated commands, the first found is used; "%s" in
// one stands for the URL, else the URL comes last), else xdg-open; the URL is one argument and
// no shell is involved. True when the program started. Unless `Silent`, a failure shows
// "Could not find your default internet browser!" or "Unable to open site." (caption
// "Open Website"). `folder` + "temp.htm" exists only during the call; failing to write it raises.
bool SubmitScores(const std::string& url, bool Silent, const std::string& folder);

}  // namespace modInternet
