// HTML pages and the boards' JSON.
#include "scores/Pages.h"

#include "scores/Assets.h"

#include <cstdio>

namespace scores {

namespace {

std::string Head(std::string_view title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         EscapeHtml(title) + "</title>\n<link rel=\"stylesheet\" href=\"" +
         AssetPath(Asset::BoardStyle) +
         "\">\n"
         "<link rel=\"icon\" href=\"/favicon.ico\">\n</head>\n<body>\n";
}

std::string Seconds(int64_t s) { return ClockText(s, "&nbsp;s"); }

// A name as the player typed it, kept apart from the page's own text: whatever direction its
// characters take, they cannot turn the sentence around it.
std::string Name(std::string_view name) { return "<bdi>" + EscapeHtml(name) + "</bdi>"; }

std::string TimeCell(const Board& board, int64_t total, int64_t first, int64_t second) {
  if (board.second < 0) return Seconds(total);
  return Seconds(total) + " <span class=\"clocks\">(" + Seconds(first) + " + " + Seconds(second) +
         ")</span>";
}

std::string Table(const BoardView& view) {
  const Board& board = kBoards[view.board];
  std::string out = "<table>\n<thead><tr><th>Rank</th><th>Name</th><th>";
  out += board.second < 0 ? "Time" : "Time (penalty + pitch black)";
  out += "</th><th>Day</th></tr></thead>\n<tbody>\n";
  for (const RankedEntry& e : view.top) {
    bool mine = view.yours && view.yours->id == e.id;
    out += mine ? "<tr class=\"yours\">" : "<tr>";
    out += "<td>" + std::to_string(e.rank) + "</td><td>" + Name(e.name) + "</td><td>" +
           TimeCell(board, e.total, e.first, e.second) + "</td><td>" + EscapeHtml(e.day) +
           "</td></tr>\n";
  }
  if (view.top.empty()) out += "<tr><td colspan=\"4\">No entries yet.</td></tr>\n";
  return out + "</tbody>\n</table>\n";
}

}  // namespace

std::string ClockText(int64_t seconds, std::string_view unit) {
  if (seconds < 60) return std::to_string(seconds) + std::string(unit);
  char text[32];
  int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(h),
                  static_cast<long long>(m), static_cast<long long>(s));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(m),
                  static_cast<long long>(s));
  return text;
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string EscapeJson(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
      // Markup characters too, so the JSON stays inert wherever it is pasted.
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", u);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

std::string SubmitPage(const LinkTimes& link, const std::string& token) {
  const Times& times = link.times;
  std::vector<BoardEntry> entries = EntriesOf(times);
  std::string out = Head(link.refused.empty() ? "Quillmere: post your times"
                                              : "Quillmere: some times cannot be posted");
  out += "<main>\n<h1>Your times</h1>\n";
  if (!link.refused.empty()) {
    out += "<div class=\"refused\">\n<p>";
    out +=
        link.refused.size() == 1 ? "This time cannot be posted:" : "These times cannot be posted:";
    out += "</p>\n<ul>\n";
    for (const Refusal& r : link.refused)
      out += "<li>" + EscapeHtml(kTimeFields[r.field].label) + ": " + EscapeHtml(r.reason) +
             ".</li>\n";
    out += "</ul>\n";
    if (!entries.empty()) out += "<p>The other rounds can still be posted.</p>\n";
    out += "</div>\n";
  }
  out += "<table class=\"times\">\n<thead><tr><th>Round</th><th>Time</th></tr></thead>\n<tbody>\n";
  for (size_t i = 0; i < kTimeFields.size(); ++i) {
    bool refused = false;
    for (const Refusal& r : link.refused) refused = refused || r.field == i;
    out += "<tr><td>" + EscapeHtml(kTimeFields[i].label) + "</td><td id=\"" + kTimeFields[i].key +
           "\">";
    out += refused ? "refused" : times[i] ? Seconds(times[i]) : "not played";
    out += "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
  if (entries.empty()) {
    out += link.refused.empty()
               ? "<p>None of these rounds was played to its end, so there is nothing to post.</p>\n"
               : "<p>No other round was played to its end, so there is nothing to post.</p>\n";
  } else {
    out += "<p>Posting puts them on the boards for ";
    for (size_t i = 0; i < entries.size(); ++i)
      out += std::string(i ? (i + 1 == entries.size() ? " and " : ", ") : "") +
             EscapeHtml(kBoards[entries[i].board].title);
    out +=
        ".</p>\n<form method=\"post\" action=\"/qms/qmscores.asp\">\n"
        "<input type=\"hidden\" name=\"token\" value=\"" +
        EscapeHtml(token) +
        "\">\n<label for=\"name\">Your name</label>\n"
        "<input id=\"name\" name=\"name\" required maxlength=\"24\" autocomplete=\"nickname\">\n"
        "<button type=\"submit\" id=\"post\">Post my times</button>\n</form>\n";
  }
  return out + "<p><a href=\"/\">See the boards</a></p>\n</main>\n</body>\n</html>\n";
}

std::string BoardsPage(const std::vector<BoardView>& boards, std::optional<int64_t> entry) {
  std::string out = Head("Quillmere: score boards");
  out +=
      "<main>\n<h1>Quillmere score boards</h1>\n<p>Lower is better: a warp run by its time, a "
      "ride-out by its two clocks together.</p>\n";
  if (entry) {
    bool any = false;
    for (const BoardView& view : boards) any = any || view.yours;
    out += any ? "<p class=\"posted\">Your times are posted.</p>\n"
               : "<p class=\"posted\">That entry is not on any board.</p>\n";
  }
  for (const BoardView& view : boards) {
    const Board& board = kBoards[view.board];
    out += "<section id=\"" + std::string(board.id) + "\">\n<h2>" + EscapeHtml(board.title) +
           "</h2>\n";
    out +=
        "<p>" + std::to_string(view.count) + (view.count == 1 ? " entry" : " entries") + ".</p>\n";
    if (view.yours) {
      out += "<p class=\"yours\">Your entry, " + Name(view.yours->name) + ": rank " +
             std::to_string(view.yours->rank) + " of " + std::to_string(view.count) + ", " +
             TimeCell(board, view.yours->total, view.yours->first, view.yours->second) + ".</p>\n";
    }
    // Hidden until the script draws in it: with scripts off there is nothing to show.
    out += "<div class=\"chart-box\" hidden><canvas id=\"chart-" + std::string(board.id) +
           "\" class=\"chart\" width=\"640\" height=\"240\" role=\"img\" aria-label=\"" +
           EscapeHtml(board.title) + ": best time of each day and every entry\"></canvas></div>\n";
    out += Table(view) + "</section>\n";
  }
  return out + "</main>\n<script src=\"" + AssetPath(Asset::ChartScript) +
         "\"></script>\n"
         "<script src=\"" +
         AssetPath(Asset::BoardScript) + "\"></script>\n</body>\n</html>\n";
}

std::string BoardsJson(const std::vector<BoardView>& boards) {
  auto entryJson = [](const RankedEntry& e) {
    return "{\"id\":" + std::to_string(e.id) + ",\"rank\":" + std::to_string(e.rank) +
           ",\"name\":\"" + EscapeJson(e.name) + "\",\"time\":" + std::to_string(e.total) +
           ",\"clocks\":[" + std::to_string(e.first) + "," + std::to_string(e.second) +
           "],\"day\":\"" + EscapeJson(e.day) + "\"}";
  };
  std::string out = "{\"boards\":[";
  for (size_t b = 0; b < boards.size(); ++b) {
    const BoardView& view = boards[b];
    const Board& board = kBoards[view.board];
    out += std::string(b ? "," : "") + "{\"id\":\"" + board.id + "\",\"title\":\"" +
           EscapeJson(board.title) + "\",\"ride_out\":" + (board.second < 0 ? "false" : "true") +
           ",\"count\":" + std::to_string(view.count) + ",\"top\":[";
    for (size_t i = 0; i < view.top.size(); ++i) {
      if (i) out += ",";
      out += entryJson(view.top[i]);
    }
    out += "],\"days\":[";
    for (size_t i = 0; i < view.days.size(); ++i)
      out += std::string(i ? "," : "") + "{\"day\":\"" + EscapeJson(view.days[i].day) +
             "\",\"best\":" + std::to_string(view.days[i].best) + "}";
    out += "],\"spread\":[";
    for (size_t i = 0; i < view.spread.size(); ++i)
      out += std::string(i ? "," : "") + "{\"day\":\"" + EscapeJson(view.spread[i].day) +
             "\",\"time\":" + std::to_string(view.spread[i].total) + "}";
    out += "]";
    if (view.yours) out += ",\"yours\":" + entryJson(*view.yours);
    out += "}";
  }
  return out + "]}\n";
}

std::string ErrorPage(int status, std::string_view title, std::string_view message) {
  return Head("Quillmere: " + std::string(title)) + "<main>\n<h1>" + std::to_string(status) + " " +
         EscapeHtml(title) + "</h1>\n<p>" + EscapeHtml(message) +
         "</p>\n<p><a href=\"/\">See the boards</a></p>\n</main>\n</body>\n</html>\n";
}

}  // namespace scores
