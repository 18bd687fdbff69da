// The score link's values, the names, the signed tokens and the database URL as logged, checked
// without a server.
#include <gtest/gtest.h>

#include <optional>

#include "scores/PostgresDatabase.h"
#include "scores/Rules.h"
#include "scores/Token.h"

namespace scores {
namespace {

Params Link(std::initializer_list<std::pair<const std::string, std::string>> values) {
  return Params(values);
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

Params Full() {
  return Link({{"Submit", "True"},
               {"i2dScore1", "40"},
               {"i2dScore2", "55"},
               {"i2dScore3", "61"},
               {"i3dScore1", "56"},
               {"i3dScore2", "12"},
               {"i3dScore3", "34"}});
}

TEST(ScoreLink, TheGamesOwnLinkGivesItsSixTimes) {
  auto parsed = ParseScoreLink(Full());
  ASSERT_TRUE(std::holds_alternative<Times>(parsed));
  EXPECT_EQ(std::get<Times>(parsed), (Times{40, 55, 61, 56, 12, 34}));
}

TEST(ScoreLink, EmptyAbsentAndZeroAreNotPlayed) {
  auto parsed = ParseScoreLink(Link({{"Submit", "True"},
                                     {"i2dScore1", ""},
                                     {"i2dScore2", "0"},
                                     {"i2dScore3", "0"},
                                     {"i3dScore1", "0"},
                                     {"i3dScore2", "7"},
                                     {"i3dScore3", "9"}}));
  ASSERT_TRUE(std::holds_alternative<Times>(parsed));
  EXPECT_EQ(std::get<Times>(parsed), (Times{0, 0, 0, 0, 7, 9}));
  // Only the 3D ride-out was played to its end.
  auto entries = EntriesOf(std::get<Times>(parsed));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::string(kBoards[entries[0].board].id), "3d-rideout");
  EXPECT_EQ(entries[0].total, 16);
}

TEST(ScoreLink, EachFloorIsTheFirstTimeAccepted) {
  for (size_t i = 0; i < kTimeFields.size(); ++i) {
    SCOPED_TRACE(kTimeFields[i].key);
    // A ride-out's pitch black clock needs its penalty clock.
    for (int64_t value : {kTimeFields[i].floor - 1, kTimeFields[i].floor}) {
      Params p = Link({{"Submit", "True"}, {"i2dScore2", "30"}, {"i3dScore2", "30"}});
      p.erase(kTimeFields[i].key);
      p.emplace(kTimeFields[i].key, std::to_string(value));
      auto parsed = ParseScoreLink(p);
      bool accepted = std::holds_alternative<Times>(parsed);
      EXPECT_EQ(accepted, value == 0 || value >= kTimeFields[i].floor) << value;
      if (!accepted) {
        EXPECT_EQ(std::get<FieldError>(parsed).field, kTimeFields[i].key);
      }
    }
  }
}

TEST(ScoreLink, RefusedValuesNameTheirField) {
  struct Case {
    const char* key;
    const char* value;
    const char* field;
    const char* reason;
  };
  const Case cases[] = {
      {"i2dScore1", "2147483647", nullptr, nullptr},
      {"i2dScore1", "2147483648", "i2dScore1", "larger"},
      {"i3dScore1", "99999999999999999999999", "i3dScore1", "larger"},
      {"i2dScore3", "-5", "i2dScore3", "negative"},
      {"i2dScore1", "1", "i2dScore1", "faster"},
      {"i2dScore1", "12a", "i2dScore1", "whole number"},
      {"i2dScore1", "1.5", "i2dScore1", "whole number"},
      {"i2dScore1", " 5", "i2dScore1", "whole number"},
      {"i2dScore1", "0x10", "i2dScore1", "whole number"},
      {"i2dScore1", "000000000000000000040", nullptr, nullptr},
      {"Submit", "False", "Submit", "True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    Params p = Full();
    p.erase(c.key);
    p.emplace(c.key, c.value);
    auto parsed = ParseScoreLink(p);
    if (!c.field) {
      EXPECT_TRUE(std::holds_alternative<Times>(parsed));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<FieldError>(parsed));
    EXPECT_EQ(std::get<FieldError>(parsed).field, c.field);
    EXPECT_NE(std::get<FieldError>(parsed).reason.find(c.reason), std::string::npos)
        << std::get<FieldError>(parsed).reason;
  }
}

TEST(ScoreLink, MissingSubmitRepeatedFieldsAndAPitchBlackClockAlone) {
  Params noSubmit = Full();
  noSubmit.erase("Submit");
  EXPECT_EQ(std::get<FieldError>(ParseScoreLink(noSubmit)).field, "Submit");
  Params twice = Full();
  twice.emplace("i3dScore2", "13");
  EXPECT_EQ(std::get<FieldError>(ParseScoreLink(twice)).field, "i3dScore2");
  Params alone = Link({{"Submit", "true"}, {"i2dScore3", "61"}});
  EXPECT_EQ(std::get<FieldError>(ParseScoreLink(alone)).field, "i2dScore2");
}

TEST(PlayerName, OneToTwentyFourPrintableCharacters) {
  struct Case {
    std::string raw;
    std::optional<std::string> name;  // nothing: refused
  };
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw.substr(0, 40));
    auto checked = CheckName(c.raw);
    if (c.name) {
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
  ASSERT_EQ(VerifyToken(secret, token, 1999999999, read), TokenCheck::Valid);
  EXPECT_EQ(read.times, claims.times);
  EXPECT_EQ(read.nonce, claims.nonce);
  EXPECT_EQ(read.expires, claims.expires);

  EXPECT_EQ(VerifyToken(secret, token, 2000000000, read), TokenCheck::Expired);
  EXPECT_EQ(VerifyToken(NewSecret(), token, 0, read), TokenCheck::Forged);
  // Any one character changed, anywhere, breaks it.
  for (size_t i = 0; i < token.size(); ++i) {
    std::string changed = token;
    changed[i] = changed[i] == '1' ? '2' : '1';
    EXPECT_EQ(VerifyToken(secret, changed, 0, read), TokenCheck::Forged) << i;
  }
  for (const std::string& bad : {std::string(), std::string("."), token + ".", token.substr(1)})
    EXPECT_EQ(VerifyToken(secret, bad, 0, read), TokenCheck::Forged) << bad;
}

TEST(FormToken, NoncesAndSecretsDiffer) {
  EXPECT_NE(NewNonce(), NewNonce());
  EXPECT_EQ(NewSecret().size(), 64u);
  EXPECT_NE(NewSecret(), NewSecret());
}

}  // namespace
}  // namespace scores

namespace scores {
namespace {

TEST(DatabaseUrl, ThePasswordNeverReachesTheLog) {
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
