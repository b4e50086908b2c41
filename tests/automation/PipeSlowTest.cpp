// Ten thousand requests, good and bad mixed, each answered right, and the
// server still dials afterwards.
#include <gtest/gtest.h>

#include <random>

#include "PipeFixture.h"

namespace zy::test {
namespace {

TEST_F(PipeTest, TenThousandMixedRequestsEachAnsweredRightThenACallDials) {
  Serve();
  const std::string out = (folder / "elenco.txt").string();
  struct Kind {
    std::string request;
    std::optional<std::string> reply;  // nothing: closed without a reply
  };
  const Kind kinds[] = {
      {"[CHIAMATA|]\0"s, "OK\0"s},
      {"[CHIAMATA|abc]tail]\0"s, "OK\0"s},
      {"[SALVAELENCO|" + out + "]\0"s, "OK\0"s},
      {"[CHIAMATA|600]"s, "KO|ERRORE DI SINTASSI\0"s},
      {"[chiamata|600]\0"s, "KO|ERRORE DI SINTASSI\0"s},
      {"\xff\xfe[\0"s, "KO|ERRORE DI SINTASSI\0"s},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201,202|NOCANCELLA|" + out + "]\0"s,
       "KO|RICHIESTA DATI NON CONCESSA\0"s},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201;202|NOCANCELLA|" + out + "]\0"s,
       "KO|SEPARATORI NON TROVATI\0"s},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201|CANCELLA|" + out + "]\0"s,
       "KO|CANCELLAZIONE DATI NON CONCESSA\0"s},
      {std::string(1500, '['), std::nullopt},
      {"", std::nullopt},
  };
  service.SetLog(std::nullopt);
  std::mt19937 random(16);
  std::uniform_int_distribution<size_t> pick(0, std::size(kinds) - 1);
  for (int i = 0; i < 10000; ++i) {
    const Kind& k = kinds[pick(random)];
    ASSERT_EQ(Ask(socketPath, k.request), k.reply) << "request " << i << ": " << k.request;
  }
  sim->ClearReceived();
  ASSERT_EQ(Ask(socketPath, "[CHIAMATA|600]\0"s), "OK\0"s);
  Settle();
  EXPECT_EQ(Keys(), "600");
  EXPECT_EQ(ReadFile(out), "5;Verdi;0612;3\n12;Neri;0655;1\n");
}

}  // namespace
}  // namespace zy::test
