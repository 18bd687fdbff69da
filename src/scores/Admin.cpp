// The admin commands: their command line, the database they open and what they print.
#include "scores/Admin.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "scores/Moderation.h"
#include "scores/OpenDatabase.h"
#include "scores/Rules.h"
#include "scores/ScoreStore.h"

namespace scores {

namespace {

// Carries out one moderation command per run. RunAdmin splits the arguments with Split, answers a
// help request, opens the database and migrates it, then hands the words to Execute, whose branch
// for the command checks its arguments and options before calling Moderation. Mistakes in the
// command line travel as a thrown Usage and end with status 2 and this text; other exceptions end
// with status 1. Stored texts pass through Printable on their way to the terminal.
constexpr const char* kAdminUsage = R"(Usage: quillmere-scores admin [--db WHERE] COMMAND

Moderates the boards of the database the servers use (--db as for the server; default
scores.sqlite, which must exist). Every change is written to the moderation log with its time
and shows on every server at once.

  list [--board ID] [--day YYYY-MM-DD] [--name TEXT] [--address ADDRESS[/BITS]] [--hidden]
       [--limit N]          entries, newest first (default 100); --name matches part of a name
  hide ENTRY [--board ID] --reason TEXT
                            takes submission ENTRY off every board (or off board ID)
  unhide ENTRY [--board ID] --reason TEXT
                            puts it back
  ban name NAME --reason TEXT
                            refuses posts under NAME (letters in either case)
  ban address ADDRESS[/BITS] --reason TEXT
                            refuses posts from an address or a range (CIDR)
  unban BAN --reason TEXT   lifts ban number BAN
  bans                      the bans in force
  log [--limit N]           the moderation log, newest first (default 50)

Boards: flat-warp, flat-rideout, 3d-warp, 3d-rideout.
)";

// Not derived from std::exception, so RunAdmin needs its separate catch to turn it into status 2.
struct Usage {
  std::string why;
};

// The user the log names: whoever runs the command, and who they were before sudo.
std::string Actor() {
  std::string name;
  // getpwuid gives null for a user id without an account entry; the log then gets the number, such
  // as "uid 1001".
  if (const passwd* pw = getpwuid(geteuid())) name = pw->pw_name;
  if (name.empty()) name = "uid " + std::to_string(geteuid());
  const char* sudo = std::getenv("SUDO_USER");
  // Under sudo the effective user is the target one, so the result reads like "root (sudo by
  // mod)". The suffix is left out when both names agree.
  if (sudo && *sudo && name != sudo) name += " (sudo by " + std::string(sudo) + ")";
  return name;
}

// Stored texts come from the open internet: nothing in them may steer the terminal.
std::string Printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a plain char may be negative and would then fail the comparisons with 0xE2
    // and pass the one below 0x20.
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Direction overrides and isolates (U+202A..U+202E, U+2066..U+2069) as '?'.
    if (c == 0xE2 && i + 2 < text.size()) {
      // These characters take three bytes in UTF-8: U+202E is E2 80 AE. One '?' replaces all
      // three; i moves by two here and by one in the loop header.
      unsigned char b = static_cast<unsigned char>(text[i + 1]);
      unsigned char d = static_cast<unsigned char>(text[i + 2]);
      if ((b == 0x80 && d >= 0xAA && d <= 0xAE) || (b == 0x81 && d >= 0xA6 && d <= 0xA9)) {
        out += '?';
        i += 2;
        continue;
      }
    }
    // Tabs and line breaks become '?' too, which keeps an entry on its own row. Bytes from 0x80 up
    // pass unchanged, so accented letters in UTF-8 stay whole.
    out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  return out;
}

// Unix seconds as UTC, whatever the machine's time zone: 86400 gives 1970-01-02T00:00:00Z.
std::string Time(int64_t at) {
  std::time_t t = static_cast<std::time_t>(at);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// The whole text must be digits: "12x", "+5", "0", "-3", an empty text and a value too large for
// 64 bits all throw Usage. `what` names the argument in the message.
int64_t Number(const std::string& text, const std::string& what) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value <= 0)
    throw Usage{what + " must be a positive whole number: " + text};
  return value;
}

// Gives the index into kBoards, the form in which the filter and SetHidden take a board.
int BoardNamed(const std::string& id) {
  for (size_t b = 0; b < kBoards.size(); ++b)
    if (id == kBoards[b].id) return static_cast<int>(b);
  throw Usage{"no board " + id + " (flat-warp, flat-rideout, 3d-warp, 3d-rideout)"};
}

// The command's words and its --options with their values; `flags` take no value.
struct Words {
  std::vector<std::string> plain;
  // A list rather than a map, so that a repeated option survives until Option can refuse it.
  std::vector<std::pair<std::string, std::string>> options;

  // Null when the option is absent. The pointer leads into `options`, so it holds only while this
  // Words lives and its list is unchanged.
  const std::string* Option(const std::string& name) const {
    const std::string* found = nullptr;
    for (const auto& [key, value] : options)
      if (key == name) {
        if (found) throw Usage{name + " is given more than once"};
        found = &value;
      }
    return found;
  }
  // Split accepts unknown options, so a command calls this with the ones it knows; without the
  // call a misspelt option would be silently ignored.
  void Only(std::initializer_list<const char*> allowed) const {
    for (const auto& [key, value] : options) {
      bool known = false;
      for (const char* a : allowed) known = known || key == a;
      if (!known) throw Usage{"unknown option " + key};
    }
  }
  // A reason made only of spaces counts as missing; otherwise the text is returned as typed, outer
  // spaces included.
  std::string Reason() const {
    const std::string* reason = Option("--reason");
    if (!reason || reason->find_first_not_of(' ') == std::string::npos)
      throw Usage{"--reason is needed: say why, for the log"};
    return *reason;
  }
};

// Starts at 1 because argv[0] is "admin". --db is taken out wherever it stands, before or after
// the command, and so never reaches Words::Only.
Words Split(int argc, char** argv, std::string& db, bool& dbGiven) {
  Words words;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--hidden" || arg == "--help" || arg == "-h") {
      words.options.emplace_back(arg, "");
    } else if (arg.rfind("--", 0) == 0) {
      // The next argument is the value even if it starts with dashes: "--reason --hidden" makes
      // "--hidden" the reason.
      if (i + 1 >= argc) throw Usage{arg + " needs a value"};
      if (arg == "--db") {
        if (dbGiven) throw Usage{"--db is given more than once"};
        db = argv[++i];
        dbGiven = true;
      } else {
        words.options.emplace_back(arg, argv[++i]);
      }
    } else {
      words.plain.push_back(arg);
    }
  }
  return words;
}

int Execute(const Words& w, Database& database, std::ostream& out, std::ostream& err) {
  // RunAdmin has already refused an empty word list, so at(0) finds the command.
  const std::string& command = w.plain.at(0);
  // Read once, so a change gets a single time.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  // `n` leaves out the command word itself: "hide 12" has two plain words and passes arguments(1).
  auto arguments = [&](size_t n) {
    if (w.plain.size() != n + 1)
      throw Usage{command + " takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments")};
  };
  Moderation moderation(database, Actor());

  if (command == "list") {
    arguments(0);
    w.Only({"--board", "--day", "--name", "--address", "--hidden", "--limit"});
    EntryFilter filter;
    if (auto* b = w.Option("--board")) filter.board = BoardNamed(*b);
    if (auto* d = w.Option("--day")) filter.day = *d;
    if (auto* n = w.Option("--name")) filter.name = *n;
    if (auto* a = w.Option("--address")) {
      filter.address = AddressRange::Parse(*a);
      if (!filter.address) throw Usage{"not an address or address/bits: " + *a};
    }
    // Split stores --hidden with an empty value, so its presence shows in the pointer, not in the
    // text.
    filter.hiddenOnly = w.Option("--hidden") != nullptr;
    if (auto* l = w.Option("--limit")) filter.limit = static_cast<size_t>(Number(*l, "--limit"));
    std::vector<ListedEntry> entries = moderation.List(filter);
    // setw holds for one output only and is repeated for each column, while left stays set. The
    // widths here must match those of the rows below; NAME comes last because it needs none.
    out << std::left << std::setw(8) << "ENTRY" << std::setw(14) << "BOARD" << std::setw(12)
        << "DAY" << std::setw(10) << "SECONDS" << std::setw(8) << "SHOWN" << std::setw(24)
        << "ADDRESS"
        << "NAME\n";
    for (const ListedEntry& e : entries)
      out << std::setw(8) << e.id << std::setw(14) << kBoards[e.board].id << std::setw(12)
          << Printable(e.day) << std::setw(10) << e.total << std::setw(8)
          << (e.hidden ? "hidden" : "yes") << std::setw(24)
          << (e.client.empty() ? "-" : Printable(e.client)) << Printable(e.name) << "\n";
    return 0;
  }
  if (command == "hide" || command == "unhide") {
    arguments(1);
    w.Only({"--board", "--reason"});
    int64_t id = Number(w.plain[1], "ENTRY");
    std::optional<int> board;
    if (auto* b = w.Option("--board")) board = BoardNamed(*b);
    const bool hide = command == "hide";
    // The reason is evaluated before the call, so a missing one throws before anything is changed.
    int64_t changed = moderation.SetHidden(id, board, hide, w.Reason(), now);
    if (changed == 0) {
      err << "quillmere-scores admin: entry " << id << (board ? " on " : "")
          << (board ? kBoards[*board].id : "") << " is not there or already "
          << (hide ? "hidden" : "shown") << "\n";
      // Nothing changed counts as refused, so a calling script can tell it from success.
      return 1;
    }
    out << (hide ? "hidden: " : "shown again: ") << "entry " << id << " on " << changed
        << (changed == 1 ? " board\n" : " boards\n");
    return 0;
  }
  if (command == "ban") {
    arguments(2);
    w.Only({"--reason"});
    const std::string& kind = w.plain[1];
    int64_t ban = 0;
    if (kind == "name") {
      // Yields either a FieldError or the checked name; the ban is placed on the string CheckName
      // returns, not on the word as typed.
      auto name = CheckName(w.plain[2]);
      if (auto* error = std::get_if<FieldError>(&name))
        throw Usage{"the name " + error->reason + ", so no post can carry it"};
      ban = moderation.BanName(std::get<std::string>(name), w.Reason(), now);
    } else if (kind == "address") {
      auto range = AddressRange::Parse(w.plain[2]);
      if (!range) throw Usage{"not an address or address/bits: " + w.plain[2]};
      ban = moderation.BanAddress(*range, w.Reason(), now);
    } else {
      throw Usage{"ban takes name NAME or address ADDRESS[/BITS]"};
    }
    out << "ban " << ban << " in force\n";
    return 0;
  }
  if (command == "unban") {
    arguments(1);
    w.Only({"--reason"});
    int64_t ban = Number(w.plain[1], "BAN");
    if (!moderation.Lift(ban, w.Reason(), now)) {
      err << "quillmere-scores admin: no ban " << ban << " in force\n";
      return 1;
    }
    out << "ban " << ban << " lifted\n";
    return 0;
  }
  if (command == "bans") {
    arguments(0);
    // An empty list refuses every option left in the words; --db was taken out by Split.
    w.Only({});
    out << std::left << std::setw(6) << "BAN" << std::setw(9) << "KIND" << std::setw(26) << "VALUE"
        << std::setw(22) << "SINCE"
        << "REASON\n";
    for (const BanRecord& b : moderation.Bans())
      out << std::setw(6) << b.id << std::setw(9) << b.kind << std::setw(26) << Printable(b.value)
          << std::setw(22) << Time(b.bannedAt) << Printable(b.reason) << "\n";
    return 0;
  }
  if (command == "log") {
    arguments(0);
    w.Only({"--limit"});
    size_t limit = 50;
    if (auto* l = w.Option("--limit")) limit = static_cast<size_t>(Number(*l, "--limit"));
    for (const AuditRecord& a : moderation.Log(limit))
      out << Time(a.at) << "  " << Printable(a.actor) << "  " << a.action << "  "
          << Printable(a.target) << "  " << Printable(a.reason) << "\n";
    return 0;
  }
  throw Usage{"unknown command " + command};
}

}  // namespace

int RunAdmin(int argc, char** argv, std::ostream& out, std::ostream& err) {
  std::string db = "scores.sqlite";
  bool dbGiven = false;
  try {
    Words words = Split(argc, argv, db, dbGiven);
    // Looked for before the command and the database, so help works with no database present and
    // beside an unknown command.
    for (const auto& [key, value] : words.options)
      if (key == "--help" || key == "-h") {
        out << kAdminUsage;
        return 0;
      }
    if (words.plain.empty()) throw Usage{"a command is needed"};
    // A mistyped file name must not become a new, empty database.
    std::unique_ptr<Database> database = OpenDatabase(db);
    // Only for SQLite is `db` a path whose existence can be tested.
    if (database->Kind() == Dialect::Sqlite && !std::filesystem::exists(db)) {
      err << "quillmere-scores admin: no database " << db << "\n";
      return 1;
    }
    // The store gets a handle of its own; its migration runs before Execute uses the first one.
    ScoreStore store(OpenDatabase(db));
    store.Migrate(static_cast<int64_t>(std::time(nullptr)));
    return Execute(words, *database, out, err);
  } catch (const Usage& usage) {
    err << "quillmere-scores admin: " << usage.why << "\n\n" << kAdminUsage;
    return 2;
  } catch (const std::exception& e) {
    // Failures other than bad usage print their message alone, without the usage text.
    err << "quillmere-scores admin: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace scores
