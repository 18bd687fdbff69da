// Mints signed post tokens for the score server's post benchmark: as many as asked, each for the
// six times of the game's example link, with the secret of the database given.
//   scores_tokens DATABASE COUNT > tokens.txt
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "scores/OpenDatabase.h"
#include "scores/ScoreStore.h"
#include "scores/Token.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: scores_tokens DATABASE COUNT\n";
    return 2;
  }
  scores::ScoreStore store(scores::OpenDatabase(argv[1]));
  const std::string secret = store.Secret();
  const long count = std::atol(argv[2]);
  const int64_t expires = static_cast<int64_t>(std::time(nullptr)) + scores::kTokenLifetimeSeconds;
  for (long i = 0; i < count; ++i)
    std::cout << scores::MintToken(secret, {{40, 55, 61, 56, 12, 34}, expires, scores::NewNonce()})
              << '\n';
  return 0;
}
