// The start routine's decisions: command line, forwarded number, the
// single-instance name and block, language, edition title, "Entra...".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/SettingsStore.h"
#include "link/LinkState.h"
#include "phone/AppStart.h"
#include "phone/PhoneKeys.h"

namespace zy {
namespace {

// Each case pairs an argument list with the expected CommandLine. Only the first argument supplies
// the parameter, minus one leading '/' or '-'. The second field turns true when there is a further
// argument, or when the first argument is empty or is only a switch character, in which case there
// is no parameter.
TEST(CommandLineTest, Cases) {
  struct Case {
    std::vector<std::string> args;
    CommandLine expected;
  };
  const std::vector<Case> cases = {
      {{}, {std::nullopt, false}},
      {{"/uri:zycall:101"}, {"uri:zycall:101", false}},
      {{"-uri:zycall:101"}, {"uri:zycall:101", false}},
      {{"uri:zycall:101"}, {"uri:zycall:101", false}},
      // Only one leading switch character goes.
      {{"//x"}, {"/x", false}},
      {{"/uri:zycall:101", "/other"}, {"uri:zycall:101", true}},
      {{""}, {std::nullopt, true}},
      {{"/"}, {std::nullopt, true}},
      {{"-"}, {std::nullopt, true}},
      {{"/a", ""}, {"a", true}},
  };
  for (const Case& c : cases) {
    // The loop gives no clue which row failed, so each failure is labelled with the printed
    // argument list.
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(ParseCommandLine(c.args), c.expected);
  }
}

TEST(CommandLineTest, ForwardedNumberIsTheTextAfterTheSecondColon) {
  struct Case {
    std::string parameter;
    std::optional<std::string> number;
  };
  // The number is everything after the second colon, so later colons stay in it ("uri:a:b:c" gives
  // "b:c"). A trailing second colon gives an empty number, fewer than two colons give none, and
  // the scheme between the colons is not checked ("zizovu" is accepted).
  const std::vector<Case> cases = {
      {"uri:zycall:0212345678", "0212345678"},
      {"uri:zizovu:101", "101"},
      {"uri:zycall:", ""},
      {"uri:a:b:c", "b:c"},
      {"uri:101", std::nullopt},
      {"101", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ForwardedNumber(c.parameter), c.number) << c.parameter;
  }
}

TEST(SingleInstanceTest, NameFollowsUserAndDesktopSession) {
  // The name is "zyphone-" plus the user id, then the first non-empty of the three text fields:
  // "3" wins over "wayland-0" and ":0", and each later field is used only when the ones before it
  // are empty.
  EXPECT_EQ(SingleInstanceName({1000, "3", "wayland-0", ":0"}), "zyphone-1000-3");
  EXPECT_EQ(SingleInstanceName({1000, "", "wayland-0", ":0"}), "zyphone-1000-wayland-0");
  // ':', '.' and '/' each become '_', so ":0.0" gives "_0_0" and "../x" gives "___x". With all
  // three fields empty, no suffix follows the id.
  EXPECT_EQ(SingleInstanceName({1000, "", "", ":0.0"}), "zyphone-1000-_0_0");
  EXPECT_EQ(SingleInstanceName({0, "", "", ""}), "zyphone-0");
  EXPECT_EQ(SingleInstanceName({5, "../x", "", ""}), "zyphone-5-___x");
}

TEST(SingleInstanceTest, ForwardBlockRoundTripsAndIsBounded) {
  // The block is the number's bytes plus a NUL terminator, so even an empty number gives one byte.
  EXPECT_EQ(EncodeForwardBlock("101"), (std::vector<uint8_t>{'1', '0', '1', 0}));
  EXPECT_EQ(EncodeForwardBlock(""), (std::vector<uint8_t>{0}));
  const std::string longNumber(500, '7');
  // 500 digits are cut so that the block is exactly kForwardBlockSize bytes: kForwardBlockSize - 1
  // digits and the NUL.
  const auto block = EncodeForwardBlock(longNumber);
  ASSERT_EQ(block.size(), kForwardBlockSize);
  EXPECT_EQ(DecodeForwardBlock(block), std::string(kForwardBlockSize - 1, '7'));
  EXPECT_EQ(DecodeForwardBlock(EncodeForwardBlock("0212345678")), "0212345678");

  // Decoding returns nothing for a block without a NUL, an empty block, or one longer than
  // kForwardBlockSize. It stops at the first NUL and ignores the bytes after it.
  const std::vector<uint8_t> noNul = {'1', '2'};
  EXPECT_EQ(DecodeForwardBlock(noNul), std::nullopt);
  EXPECT_EQ(DecodeForwardBlock({}), std::nullopt);
  const std::vector<uint8_t> tooLong(kForwardBlockSize + 1, 0);
  EXPECT_EQ(DecodeForwardBlock(tooLong), std::nullopt);
  const std::vector<uint8_t> textAfterNul = {'1', 0, '9'};
  EXPECT_EQ(DecodeForwardBlock(textAfterNul), "1");
}

TEST(StartLanguageTest, EnglishOnlyWhenItsTextsLoad) {
  struct Case {
    std::optional<std::string> setting;
    bool loaded;
    bool english, message, rewrite;
  };
  // Fields: the stored setting, whether the English texts loaded, then the three expected flags.
  // An absent setting and "1040" leave all three off. Any other value, even "abc", asks for
  // English, which is used only if its texts loaded. Otherwise the missing-text message is shown
  // and the setting is rewritten after login.
  const std::vector<Case> cases = {
      {std::nullopt, false, false, false, false},
      {"1040", false, false, false, false},
      {"2057", true, true, false, false},
      {"1033", true, true, false, false},  // any other value is English
      {"2057", false, false, true, true},
      {"abc", false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.value_or("(absent)"));
    const LanguageDecision d = DecideStartLanguage(LanguageId(c.setting), c.loaded);
    EXPECT_EQ(d.english, c.english);
    EXPECT_EQ(d.showMissingMessage, c.message);
    EXPECT_EQ(d.rewriteSettingAfterLogin, c.rewrite);
  }
}

TEST(EditionTitleTest, BasicIsTestedFirst) {
  // Bits are tested in order: any Basic bit wins, even beside Hotel, then Pro, then Hotel. Zero
  // also gets the Basic title.
  EXPECT_EQ(EditionTitleId(0), kStrTitleBasic);
  EXPECT_EQ(EditionTitleId(kEditionBasic), kStrTitleBasic);
  EXPECT_EQ(EditionTitleId(kEditionBasic | kEditionHotel), kStrTitleBasic);
  EXPECT_EQ(EditionTitleId(kEditionPro | kEditionHotel), kStrTitlePro);
  EXPECT_EQ(EditionTitleId(kEditionHotel), kStrTitleHotel);
}

TEST(LoginEnabledTest, NeedsExtensionPasswordAndCompleteSettings) {
  // All three must hold: a non-empty extension, a non-empty password and complete settings.
  EXPECT_TRUE(LoginEnabled("200", "1234", true));
  EXPECT_FALSE(LoginEnabled("", "1234", true));
  EXPECT_FALSE(LoginEnabled("200", "", true));
  EXPECT_FALSE(LoginEnabled("200", "1234", false));
}

// The source folder this test program was built from: the build folder's
// CMake cache names it (the program is BUILD/tests/NAME).
std::string SourceFolder() {
  // /proc/self/exe is the running program. Two parent_path steps go from BUILD/tests/NAME up to
  // BUILD. This works only on Linux.
  const std::filesystem::path build =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
  std::ifstream cache(build / "CMakeCache.txt");
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  // The first line starting with the key gives the source folder. A missing cache or key returns
  // empty, which the test turns into a failed assertion.
  for (std::string line; std::getline(cache, line);) {
    if (line.starts_with(key)) return line.substr(key.size());
  }
  return {};
}

// The README's command-line example dials what the README says it dials,
// both when it starts the phone and when it hands the number to a running
// copy.
TEST(ReadmeExampleTest, TheUriExampleDialsWhatItSays) {
  const std::string source = SourceFolder();
  ASSERT_FALSE(source.empty()) << "the source folder of this build";
  std::ifstream in(source + "/README.md");
  ASSERT_TRUE(in) << "README.md";
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  std::smatch example;
  ASSERT_TRUE(
      std::regex_search(readme, example, std::regex(R"(\nzyphone /(uri:\S+)\n```\s+dials (\d+))")))
      << "an example 'zyphone /uri:...' followed by 'dials NUMBER'";
  const std::string parameter = example[1];
  const std::string dialled = example[2];
  const auto number = ForwardedNumber(parameter);
  ASSERT_TRUE(number) << parameter;
  // Each digit character is widened to a key code, so "101" expects {'1','0','1'}, that is 49, 48,
  // 49.
  const std::vector<uint16_t> expected(dialled.begin(), dialled.end());
  // Starting the phone with the parameter and forwarding the number to a running copy must press
  // the same keys.
  EXPECT_EQ(CommandLineNumberKeys(*number), expected) << "started with the parameter";
  EXPECT_EQ(ForwardedNumberKeys(*number), expected) << "handed to a running copy";
}

}  // namespace
}  // namespace zy
