// The score link's values, the names, the signed tokens and the database URL as logged, checked
// without a server.
#include <gtest/gtest.h>

#include <optional>

#include "scores/AddressRange.h"
#include "scores/Pages.h"
#include "scores/PostgresDatabase.h"
#include "scores/Rules.h"
#include "scores/Token.h"

namespace scores {
namespace {

// Checks the score rules by calling them directly with tables of inputs and expected results. The
// link tests start from Full or a short Link, change a field, and go through Parse, which flattens
// the result into six times and a list of refusal texts. The later tests cover names, signed
// tokens, clock texts, address ranges and hidden passwords. The tests share no state, so they can
// run in any order. Params keeps repeated keys, so a test that replaces a value erases the key
// before it adds the new one.
Params Link(std::initializer_list<std::pair<const std::string, std::string>> values) {
  return Params(values);
}

// Repeats a piece of several bytes, such as a two-byte é, which std::string's count constructor
// cannot do.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A valid link with six different values, so that a mix-up of two fields shows. It fills four
// boards: 40 and 56 each count alone, and the ride-outs add up to 55 + 61 = 116 and 12 + 34 = 46.
Params Full() {
  return Link({{"Submit", "True"},
               {"i2dScore1", "40"},
               {"i2dScore2", "55"},
               {"i2dScore3", "61"},
               {"i3dScore1", "56"},
               {"i3dScore2", "12"},
               {"i3dScore3", "34"}});
}

// The times of a link, and its refusals as "field: reason" in the fields' order.
struct Parsed {
  Times times{};
  std::vector<std::string> refused;
};
// For links accepted as a whole. A link refused outright is recorded as a test failure and gives
// an empty Parsed, since ASSERT cannot be used in a function that returns a value. Tests that
// expect such a refusal call ParseScoreLink themselves.
Parsed Parse(const Params& p) {
  auto parsed = ParseScoreLink(p);
  // The streamed part is evaluated only on failure, so std::get does not throw for a good link.
  EXPECT_TRUE(std::holds_alternative<LinkTimes>(parsed)) << std::get<FieldError>(parsed).reason;
  if (!std::holds_alternative<LinkTimes>(parsed)) return {};
  Parsed out{std::get<LinkTimes>(parsed).times, {}};
  for (const Refusal& r : std::get<LinkTimes>(parsed).refused)
    out.refused.push_back(std::string(kTimeFields.at(r.field).key) + ": " + r.reason);
  return out;
}

TEST(ScoreLink, TheGamesOwnLinkGivesItsSixTimes) {
  Parsed parsed = Parse(Full());
  EXPECT_EQ(parsed.times, (Times{40, 55, 61, 56, 12, 34}));
  EXPECT_TRUE(parsed.refused.empty());
}

TEST(ScoreLink, EmptyAbsentAndZeroAreNotPlayed) {
  Parsed parsed = Parse(Link({{"Submit", "True"},
                              {"i2dScore1", ""},
                              {"i2dScore2", "0"},
                              {"i2dScore3", "0"},
                              {"i3dScore1", "0"},
                              {"i3dScore2", "7"},
                              {"i3dScore3", "9"}}));
  EXPECT_TRUE(parsed.refused.empty());
  EXPECT_EQ(parsed.times, (Times{0, 0, 0, 0, 7, 9}));
  // Only the 3D ride-out was played to its end.
  auto entries = EntriesOf(parsed.times);
  // ASSERT, because the next lines read entries[0].
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::string(kBoards[entries[0].board].id), "3d-rideout");
  EXPECT_EQ(entries[0].total, 16);
}

TEST(ScoreLink, EachFloorAndCeilingIsTheLastTimeAccepted) {
  for (size_t i = 0; i < kTimeFields.size(); ++i) {
    SCOPED_TRACE(kTimeFields[i].key);
    const TimeField& field = kTimeFields[i];
    // A ride-out's pitch black clock needs its penalty clock.
    for (int64_t value : {field.floor - 1, field.floor, field.ceiling, field.ceiling + 1}) {
      // Both penalty clocks are present, so a pitch black value is judged by its own limits alone.
      // The field under test is then erased and set anew; left in place, it would be refused as
      // repeated.
      Params p = Link({{"Submit", "True"}, {"i2dScore2", "30"}, {"i3dScore2", "30"}});
      p.erase(field.key);
      p.emplace(field.key, std::to_string(value));
      Parsed parsed = Parse(p);
      // For i2dScore1 with its floor of 2, the values 1 and 86401 are refused while 2 and 86400
      // pass. Where the floor is 1, floor - 1 is 0, which means not played and is accepted.
      bool accepted = value == 0 || (value >= field.floor && value <= field.ceiling);
      EXPECT_EQ(parsed.times[i], accepted ? value : 0) << value;
      EXPECT_EQ(parsed.refused.size(), accepted ? 0u : 1u) << value;
    }
  }
  // Pins the first field's ceiling to one day, 24 * 3600 seconds, as the loop above would pass
  // with any ceiling.
  EXPECT_EQ(kTimeFields[0].ceiling, 86400);
}

TEST(ScoreLink, ARefusedValueIsNamedAndTheOthersStay) {
  struct Case {
    const char* key;
    const char* value;
    const char* refused;  // nothing: accepted
  };
  // The 23-digit value does not fit in 64 bits, yet must be reported as too long and not as a
  // malformed number. The last row has 21 digits but is only 40 behind leading zeros, so length
  // alone must not cause a refusal.
  const Case cases[] = {
      {"i2dScore1", "86400", nullptr},
      {"i2dScore1", "86401", "i2dScore1: longer than a round can take (at most 86400 seconds"},
      {"i2dScore1", "2147483647", "i2dScore1: longer than a round can take"},
      {"i3dScore1", "99999999999999999999999", "i3dScore1: longer than a round can take"},
      {"i2dScore3", "-5", "i2dScore3: negative"},
      {"i2dScore1", "1", "i2dScore1: faster than the rules allow (at least 2 seconds)"},
      {"i2dScore1", "12a", "i2dScore1: not a whole number"},
      {"i2dScore1", "1.5", "i2dScore1: not a whole number"},
      {"i2dScore1", " 5", "i2dScore1: not a whole number"},
      {"i2dScore1", "0x10", "i2dScore1: not a whole number"},
      {"i2dScore1", "000000000000000000040", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    Params p = Full();
    p.erase(c.key);
    p.emplace(c.key, c.value);
    Parsed parsed = Parse(p);
    Times expected = {40, 55, 61, 56, 12, 34};
    if (!c.refused) {
      EXPECT_TRUE(parsed.refused.empty());
      // `expected` still holds 40 for i2dScore1, which would not fit an accepted 86400, so
      // accepted rows end here.
      continue;
    }
    ASSERT_EQ(parsed.refused.size(), 1u);
    // rfind from position 0 is a test for a prefix, so the table can give just the start of a
    // reason.
    EXPECT_EQ(parsed.refused[0].rfind(c.refused, 0), 0u) << parsed.refused[0];
    // The refused value reads as not played; the five others are kept.
    for (size_t i = 0; i < kTimeFields.size(); ++i)
      if (c.key == std::string(kTimeFields[i].key)) expected[i] = 0;
    EXPECT_EQ(parsed.times, expected);
  }
}

TEST(ScoreLink, MissingSubmitRepeatedFieldsAndAPitchBlackClockAlone) {
  Params noSubmit = Full();
  noSubmit.erase("Submit");
  // Without a true Submit the whole link is refused with a FieldError, not field by field.
  EXPECT_EQ(std::get<FieldError>(ParseScoreLink(noSubmit)).field, "Submit");
  Params falseSubmit = Full();
  falseSubmit.find("Submit")->second = "False";
  EXPECT_EQ(std::get<FieldError>(ParseScoreLink(falseSubmit)).field, "Submit");

  Params twice = Full();
  // Adds a second value beside the 12 from Full. Neither of the two is used: the time becomes 0.
  twice.emplace("i3dScore2", "13");
  Parsed parsed = Parse(twice);
  EXPECT_EQ(parsed.refused, std::vector<std::string>{"i3dScore2: given more than once"});
  EXPECT_EQ(parsed.times, (Times{40, 55, 61, 56, 0, 34}));
  // With its penalty clock refused the 3D ride-out is off; the others stay.
  EXPECT_EQ(EntriesOf(parsed.times).size(), 3u);

  // Lower-case "true" is accepted as well. The 61 without its penalty clock makes no ride-out, so
  // the 40 is the one entry left.
  parsed = Parse(Link({{"Submit", "true"}, {"i2dScore1", "40"}, {"i2dScore3", "61"}}));
  EXPECT_EQ(parsed.refused,
            std::vector<std::string>{"i2dScore2: missing, though the ride-out's pitch black "
                                     "clock ran"});
  EXPECT_EQ(EntriesOf(parsed.times).size(), 1u);
  // Two refusals, named in the link's order.
  parsed = Parse(Link({{"Submit", "true"}, {"i3dScore3", "x"}, {"i2dScore1", "1"}}));
  ASSERT_EQ(parsed.refused.size(), 2u);
  EXPECT_EQ(parsed.refused[0].rfind("i2dScore1: faster", 0), 0u);
  EXPECT_EQ(parsed.refused[1].rfind("i3dScore3: not a whole", 0), 0u);
}

TEST(PlayerName, OneToTwentyFourPrintableCharacters) {
  struct Case {
    std::string raw;
    std::optional<std::string> name;  // nothing: refused
  };
  // Length is counted in characters: twelve x and twelve é are 24 characters in 36 bytes and pass,
  // while a thirteenth é makes 25 and fails. Blanks at the ends are trimmed and those inside stay.
  // Some literals are split before an A because A is a hex digit, which the \x escape would
  // otherwise take in.
  const Case cases[] = {
      {"Ann", "Ann"},
      {"  Ann Lee  ", "Ann Lee"},
      {std::string(24, 'x'), "xxxxxxxxxxxxxxxxxxxxxxxx"},
      {"\xC3\xA9l\xC3\xA8ve \xE2\x9C\x93",
       "\xC3\xA9l\xC3\xA8ve \xE2\x9C\x93"},  // 7 characters, 12 bytes
      {std::string(12, 'x') + Repeat("\xC3\xA9", 12),
       std::string(12, 'x') + Repeat("\xC3\xA9", 12)},
      {std::string(12, 'x') + Repeat("\xC3\xA9", 13), {}},
      {std::string(25, 'x'), {}},
      {std::string(10000, 'x'), {}},
      {"", {}},
      {"   ", {}},
      {"Ann\x07", {}},
      {"A\nB", {}},
      {"A\tB", {}},
      {"A\x7F", {}},
      {"A\xC2\x85", {}},             // NEL, a C1 control
      {"A\xC3", {}},                 // cut short
      {"A\xC0\xAF", {}},             // overlong "/"
      {"A\xED\xA0\x80", {}},         // a surrogate
      {"<b>Ann</b>", "<b>Ann</b>"},  // escaped on output, not refused
      // Nothing visible: blanks, zero-width and format characters alone.
      {"\xE2\x80\x8B", {}},                             // zero-width space
      {" \xE2\x80\x8B \xE2\x80\x8D\xEF\xBB\xBF ", {}},  // with a joiner and a BOM
      {"\xC2\xA0\xE3\x80\x80", {}},                     // no-break and ideographic spaces
      {"\xE2\x80\xAE\xE2\x81\xA6", {}},                 // a direction override and an isolate
      {"\xE3\x85\xA4", {}},                             // the Hangul filler
      {"\xE2\xA0\x80", {}},                             // the blank braille pattern
      {"\xF3\xA0\x80\x81", {}},                         // a tag character
      {"\xC2\xAD", {}},                                 // a soft hyphen
      // One visible character is enough; the others are kept as typed.
      {"\xE2\x80\x8B"
       "A",
       "\xE2\x80\x8B"
       "A"},
      {"\xE2\x80\xAE"
       "Ann",
       "\xE2\x80\xAE"
       "Ann"},
  };
  for (const Case& c : cases) {
    // Keeps the trace of the 10000-character name short.
    SCOPED_TRACE(c.raw.substr(0, 40));
    auto checked = CheckName(c.raw);
    if (c.name) {
      // ASSERT ends the test before std::get could throw on the wrong alternative; the remaining
      // cases are then not run.
      ASSERT_TRUE(std::holds_alternative<std::string>(checked))
          << std::get<FieldError>(checked).reason;
      EXPECT_EQ(std::get<std::string>(checked), c.name);
    } else {
      ASSERT_TRUE(std::holds_alternative<FieldError>(checked));
      EXPECT_EQ(std::get<FieldError>(checked).field, "name");
    }
  }
}

TEST(FormToken, CarriesItsClaimsAndRefusesEveryChange) {
  const std::string secret = NewSecret();
  TokenClaims claims{{40, 55, 61, 56, 12, 34}, 2000000000, NewNonce()};
  const std::string token = MintToken(secret, claims);

  TokenClaims read;
  // One second before the expiry the token is still valid. At 2000000000 itself, checked below, it
  // has expired.
  ASSERT_EQ(VerifyToken(secret, token, 1999999999, read), TokenCheck::Valid);
  EXPECT_EQ(read.times, claims.times);
  EXPECT_EQ(read.nonce, claims.nonce);
  EXPECT_EQ(read.expires, claims.expires);

  EXPECT_EQ(VerifyToken(secret, token, 2000000000, read), TokenCheck::Expired);
  // The time 0 lies far before the expiry, so Forged here and below comes from the signature or
  // the form of the token, not from its age.
  EXPECT_EQ(VerifyToken(NewSecret(), token, 0, read), TokenCheck::Forged);
  // Any one character changed, anywhere, breaks it.
  for (size_t i = 0; i < token.size(); ++i) {
    std::string changed = token;
    // A '1' becomes '2' and anything else '1', so the character differs from the original at each
    // position.
    changed[i] = changed[i] == '1' ? '2' : '1';
    EXPECT_EQ(VerifyToken(secret, changed, 0, read), TokenCheck::Forged) << i;
  }
  // Malformed tokens: empty, a lone separator, a separator too many, and the first character
  // missing.
  for (const std::string& bad : {std::string(), std::string("."), token + ".", token.substr(1)})
    EXPECT_EQ(VerifyToken(secret, bad, 0, read), TokenCheck::Forged) << bad;
}

TEST(FormToken, NoncesAndSecretsDiffer) {
  // A constant nonce would pass the test above, so that two calls differ is checked here.
  EXPECT_NE(NewNonce(), NewNonce());
  EXPECT_EQ(NewSecret().size(), 64u);
  EXPECT_NE(NewSecret(), NewSecret());
}

}  // namespace
}  // namespace scores

namespace scores {
namespace {

TEST(ClockText, SecondsThenMinutesThenHours) {
  // The leading unit is not padded and those after it take two digits: 3727 = 1 * 3600 + 2 * 60 +
  // 7 gives 1:02:07. Hours do not roll over into days, so 86400 is 24:00:00. The largest 32-bit
  // value is 596523 hours and 847 seconds, hence 14:07 at its end.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 s"},        {59, "59 s"},        {60, "1:00"},
      {65, "1:05"},      {3599, "59:59"},     {3600, "1:00:00"},
      {3727, "1:02:07"}, {86400, "24:00:00"}, {2147483647, "596523:14:07"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(ClockText(seconds), text) << seconds;
  // The second argument replaces the " s" after a time under a minute.
  EXPECT_EQ(ClockText(40, "&nbsp;s"), "40&nbsp;s");
}

TEST(AddressRange, RangesMatchTheirAddressesOnly) {
  struct Case {
    const char* range;
    const char* text;  // nothing: refused
    std::vector<const char*> in, out;
  };
  const Case cases[] = {
      {"203.0.113.0/24",
       "203.0.113.0/24",
       {"203.0.113.0", "203.0.113.255", "::ffff:203.0.113.9"},
       {"203.0.112.255", "203.0.114.0", "::1", "2001:db8::1", ""}},
      {"10.1.2.3/8", "10.0.0.0/8", {"10.255.0.1"}, {"11.0.0.0"}},
      {"192.0.2.7", "192.0.2.7/32", {"192.0.2.7", "[::ffff:192.0.2.7]"}, {"192.0.2.8"}},
      {"0.0.0.0/0", "0.0.0.0/0", {"1.2.3.4", "255.255.255.255"}, {"::1"}},
      {"2001:db8::/32",
       "2001:db8::/32",
       {"2001:db8::1", "2001:db8:ffff::"},
       {"2001:db9::", "10.0.0.1"}},
      {"2001:db8:0:0:1::/64", "2001:db8::/64", {"2001:db8::abcd"}, {"2001:db8:0:1::"}},
      {"::1", "::1/128", {"::1", "[::1]"}, {"::2", "127.0.0.1"}},
      {"10.0.0.1/33", nullptr, {}, {}},
      {"::/129", nullptr, {}, {}},
      {"10.0.0.1/", nullptr, {}, {}},
      {"10.0.0.1/-1", nullptr, {}, {}},
      {"10.0.0/8", nullptr, {}, {}},
      {"host.example", nullptr, {}, {}},
      {"", nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    auto range = AddressRange::Parse(c.range);
    ASSERT_EQ(range.has_value(), c.text != nullptr);
    // A refused range has no text or addresses to check.
    if (!range) continue;
    EXPECT_EQ(range->Text(), c.text);
    for (const char* a : c.in) EXPECT_TRUE(range->Contains(a)) << a;
    for (const char* a : c.out) EXPECT_FALSE(range->Contains(a)) << a;
  }
}

TEST(DatabaseUrl, ThePasswordNeverReachesTheLog) {
  // The password is replaced both after the user name and in the query, and the rest of the URL
  // stays readable. Colons in a bracketed IPv6 host do not start a password, an encoded @ (%40)
  // belongs to the password, and a URL without one comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://scores:s3cret@db:5432/scores", "postgresql://scores:***@db:5432/scores"},
      {"postgresql://scores@db/scores?password=s3cret&sslmode=require",
       "postgresql://scores@db/scores?password=***&sslmode=require"},
      {"postgresql://db/scores", "postgresql://db/scores"},
      {"postgres://u:p%40ss@[::1]:5432/x", "postgres://u:***@[::1]:5432/x"},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(WithoutPassword(url), shown) << url;
}

}  // namespace
}  // namespace scores
