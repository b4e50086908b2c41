// The request grammar of the command pipe: every form, every deviation.
#include <gtest/gtest.h>

#include <string>

#include "automation/PipeRequest.h"

namespace zy {
namespace {

using namespace std::string_literals;

// Requests are raw bytes; the string's size keeps embedded and trailing NULs that a C string would
// cut off.
std::optional<PipeRequest> Parse(const std::string& bytes) {
  return ParsePipeRequest(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

PipeRequest Call(std::string number) {
  PipeRequest r;
  r.command = PipeCommand::kCall;
  r.argument = std::move(number);
  return r;
}
PipeRequest SaveDir(std::string file) {
  PipeRequest r;
  r.command = PipeCommand::kSaveDirectory;
  r.argument = std::move(file);
  return r;
}
PipeRequest Charges(bool perExtension, std::string list, bool clear, std::string file) {
  // The brace order follows PipeRequest's fields: command, argument (the file), per-extension
  // flag, list, clear flag.
  return {PipeCommand::kSaveCharges, std::move(file), perExtension, std::move(list), clear};
}

struct Case {
  std::string bytes;
  std::optional<PipeRequest> expected;  // nothing: a syntax error
};

TEST(PipeRequest, FormsAndDeviations) {
  // The parser keeps the argument exactly as sent, with spaces, dashes and non-ASCII bytes, and
  // drops anything after the first closing ']'. Exactly one NUL must end the message, the words
  // must match in case, and the field count must be exact for each form.
  const Case cases[] = {
      {"[CHIAMATA|0039 06-123]\0"s, Call("0039 06-123")},
      {"[CHIAMATA|]\0"s, Call("")},
      {"[CHIAMATA|600]trailing]\0"s, Call("600")},
      {"[CHIAMATA|600]|x]\0"s, Call("600")},
      {"[SALVAELENCO|/tmp/a b.txt]\0"s, SaveDir("/tmp/a b.txt")},
      {"[SALVAELENCO|\xe8\x01.txt]\0"s, SaveDir("\xe8\x01.txt")},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201,202|NOCANCELLA|c:\\out.txt]\0"s,
       Charges(true, "201,202", false, "c:\\out.txt")},
      {"[SALVADOCUMENTAZIONEADDEBITI|CODICE|7|CANCELLA|f]\0"s, Charges(false, "7", true, "f")},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO||NOCANCELLA|f]\0"s, Charges(true, "", false, "f")},
      // No terminating NUL, or something after it.
      {"[CHIAMATA|123]"s, std::nullopt},
      {"[CHIAMATA|123]\0x"s, std::nullopt},
      // Words are case-sensitive and exact.
      {"[chiamata|123]\0"s, std::nullopt},
      {"[CHIAMATAX|123]\0"s, std::nullopt},
      {"[INTERNO|123]\0"s, std::nullopt},
      // Brackets and separators.
      {"CHIAMATA|123]\0"s, std::nullopt},
      {"[CHIAMATA|123\0"s, std::nullopt},
      {"[CHIAMATA]\0"s, std::nullopt},
      {"[CHIAMATA|1|2]\0"s, std::nullopt},
      {"[]\0"s, std::nullopt},
      {"[\0"s, std::nullopt},
      {"]\0"s, std::nullopt},
      {"\0"s, std::nullopt},
      {""s, std::nullopt},
      // A NUL inside a number or file name would cut it short.
      {"[SALVAELENCO|a\0b]\0"s, std::nullopt},
      {"[CHIAMATA|6\0"
       "00]\0"s,
       std::nullopt},
      // The charge form's keywords and separators.
      {"[SALVADOCUMENTAZIONEADDEBITI|CANCELLA|201|NOCANCELLA|f]\0"s, std::nullopt},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201|INTERNO|f]\0"s, std::nullopt},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201]|NOCANCELLA|f]\0"s, std::nullopt},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201|NOCANCELLA]\0"s, std::nullopt},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201|NOCANCELLA|f|g]\0"s, std::nullopt},
      {"[SALVADOCUMENTAZIONEADDEBITI|interno|201|NOCANCELLA|f]\0"s, std::nullopt},
      {"[SALVADOCUMENTAZIONEADDEBITI]\0"s, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Parse(c.bytes), c.expected);
  }
}

TEST(PipeRequest, ReplyMessageEndsWithItsOnlyNul) {
  const std::vector<uint8_t> message = PipeReplyMessage("KO|ERRORE DI SINTASSI");
  // "KO|ERRORE DI SINTASSI" has 21 characters; the added NUL makes 22 and is the only zero byte in
  // the message.
  ASSERT_EQ(message.size(), 22u);
  EXPECT_EQ(message.back(), 0);
  EXPECT_EQ(std::count(message.begin(), message.end(), 0), 1);
}

TEST(PipeRequest, DigitLists) {
  using L = std::vector<std::string>;
  // A list is one or more comma-separated runs of decimal digits, and leading zeros are kept as
  // written. Empty items, other separators, letters, spaces and signs all reject the whole list.
  EXPECT_EQ(SplitDigitList("201"), L{"201"});
  EXPECT_EQ(SplitDigitList("201,0202"), (L{"201", "0202"}));
  for (const char* bad : {"", ",", "201,", ",201", "201;202", "201,,202", "20a", " 201", "-1"}) {
    EXPECT_EQ(SplitDigitList(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace zy
