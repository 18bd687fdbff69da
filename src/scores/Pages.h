// The score server's answers as text: the pages (which work with scripts off) and the JSON of the
// boards. Every stored or given text is escaped here, on its way out.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scores/Rules.h"
#include "scores/ScoreStore.h"

namespace scores {

// No inline script or style anywhere: only the server's own files run on its pages.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// Sent with every answer: a link followed from a page tells the other site nothing.
inline constexpr const char* kReferrerPolicy = "no-referrer";

// A duration as players read it: under a minute its seconds and `unit` ("45 s"), then "1:05",
// then "1:02:07".
std::string ClockText(int64_t seconds, std::string_view unit = " s");

std::string EscapeHtml(std::string_view text);
std::string EscapeJson(std::string_view text);

// The page the game's link opens: the six times, the refused ones named by their round, and, when
// any board can take the others, the form that posts them with `token`.
std::string SubmitPage(const LinkTimes& link, const std::string& token);
// The four boards; `entry` is the submission just posted, if any.
std::string BoardsPage(const std::vector<BoardView>& boards, std::optional<int64_t> entry);
std::string BoardsJson(const std::vector<BoardView>& boards);
std::string ErrorPage(int status, std::string_view title, std::string_view message);

}  // namespace scores
