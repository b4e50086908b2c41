/*
 * Checks the pure functions that turn keypad buttons, PC keyboard characters, shortcut codes,
 * menu-line digits and dialled numbers into the key codes sent to the PBX and, for dial
 * characters, into telephone-event tones. Each test feeds inputs and compares the outputs; no
 * state is shared between calls. PC keyboard input depends on whether the display shows a cursor:
 * with one, characters become text codes; without one, only dial characters pass. Number helpers
 * return whole key sequences, with leading zeros added or non-dial characters dropped.
 */
#include "phone/PhoneKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zy {
namespace {

using Keys = std::vector<uint16_t>;

// Widens each char to one uint16_t key, so a string literal can stand for an expected key
// sequence.
Keys KeysOf(const std::string& s) { return Keys(s.begin(), s.end()); }

// --- Keypad ----------------------------------------------------------------

TEST(PhoneKeys, KeypadCodesAndTones) {
  // The two strings are parallel: the i-th digit must give the i-th code. For example '3' gives
  // ';' and '#' gives '|'.
  const std::string digits = "1234567890*#";
  const std::string codes = ",:;[]{}().!|";
  for (size_t i = 0; i < digits.size(); ++i) {
    const auto press = KeypadPress(static_cast<unsigned char>(digits[i]));
    ASSERT_TRUE(press) << digits[i];
    EXPECT_EQ(press->keyCode, static_cast<uint16_t>(codes[i])) << digits[i];
    // The expected tone is the digit's own value, with '*' as 10 and '#' as 11.
    const int tone = digits[i] == '*' ? 10 : digits[i] == '#' ? 11 : digits[i] - '0';
    EXPECT_EQ(press->toneEvent, tone) << digits[i];
  }
  // A letter is not a keypad button, so no press is returned.
  EXPECT_FALSE(KeypadPress('A'));
}

// --- PC keyboard -------------------------------------------------------------

TEST(PhoneKeys, LetterWithCursorSendsTextCodeInEitherCase) {
  // With a cursor, upper and lower case give the same text code and no tone.
  EXPECT_EQ(TypedKey('A', true), (KeyPress{std::nullopt, 0x8010}));
  EXPECT_EQ(TypedKey('a', true), (KeyPress{std::nullopt, 0x8010}));
}

TEST(PhoneKeys, CursorMapping) {
  struct Case {
    char32_t ch;
    std::optional<uint16_t> code;
  };
  // With 'A' at 0x8010 and 'Z' at 0x8029 (25 apart), and '0' at 0x803A and '5' at 0x803F, letters
  // and digits run consecutively. Bracket pairs share one code. '_', '|', '~', DEL, control
  // characters and non-ASCII characters have none.
  const Case cases[] = {
      {'Z', 0x8029}, {'z', 0x8029}, {' ', 0x802A},  {'0', 0x803A}, {'@', 0x804A},
      {'[', 0x804B}, {']', 0x804B}, {'\\', 0x804C}, {'^', 0x804D}, {'{', 0x804E},
      {'}', 0x804E}, {'`', 0x804F}, {'_', {}},      {'|', {}},     {'~', {}},
      {0x7F, {}},    {0x1F, {}},    {U'é', {}},     {U'€', {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CursorKeyCode(c.ch), c.code) << int(c.ch);
}

TEST(PhoneKeys, WithoutCursorOnlyDialCharactersAreSentAsThemselves) {
  EXPECT_EQ(TypedKey('5', false), (KeyPress{5, '5'}));
  EXPECT_EQ(TypedKey('*', false), (KeyPress{10, '*'}));
  EXPECT_EQ(TypedKey('#', false), (KeyPress{11, '#'}));
  EXPECT_FALSE(TypedKey('A', false));
  EXPECT_FALSE(TypedKey(' ', false));
  // With a cursor a digit is text, not a tone.
  EXPECT_EQ(TypedKey('5', true), (KeyPress{std::nullopt, 0x803F}));
}

// The range starts at 0xF800, and each code maps by subtracting 0x7800. For example 0xF805 gives
// 0x8005 and 0xFFFF gives 0x87FF. 0xF7FF is just below the range.
TEST(PhoneKeys, ShortcutsToProgrammableKeys) {
  EXPECT_FALSE(ShortcutKeyCode(0xF7FF));
  EXPECT_EQ(ShortcutKeyCode(0xF800), 0x8000);
  EXPECT_EQ(ShortcutKeyCode(0xF805), 0x8005);
  EXPECT_EQ(ShortcutKeyCode(0xFFFF), 0x87FF);
}

// --- Display menu lines --------------------------------------------------------

// The click sends the same code as the keypad button of that digit, so
// "3. ..." selects item 3 with ';' (':' is keypad 2).
TEST(PhoneKeys, MenuLineDigitSendsTheKeypadCode) {
  // Only 0..9 are accepted; 'A' - '0' is 17 and is rejected like 10.
  EXPECT_EQ(MenuLineKeyCode(3), ';');
  EXPECT_EQ(MenuLineKeyCode(3), KeypadKeyCode('3'));
  EXPECT_EQ(MenuLineKeyCode(2), ':');
  EXPECT_EQ(MenuLineKeyCode(0), '.');
  EXPECT_EQ(MenuLineKeyCode(9), ')');
  EXPECT_FALSE(MenuLineKeyCode(-1));
  EXPECT_FALSE(MenuLineKeyCode(10));
  EXPECT_FALSE(MenuLineKeyCode('A' - '0'));
}

// --- Forwarded numbers -------------------------------------------------------------

TEST(PhoneKeys, ForwardedNumberGetsALeadingZeroWhenLong) {
  // The five-character number is sent as is, while the seven-character one gets a zero in front.
  EXPECT_EQ(ForwardedNumberKeys("12345"), KeysOf("12345"));
  EXPECT_EQ(ForwardedNumberKeys("0212345"), KeysOf("00212345"));
}

TEST(PhoneKeys, ForwardedNumberSendsOnlyDialCharacters) {
  // The length counts every character, the keys only the dialable ones.
  EXPECT_EQ(ForwardedNumberKeys("+39 1"), KeysOf("391"));
  // "+39 12" counts six characters, so it gets the zero, though only 3, 9, 1 and 2 are dialable.
  // "+39 1" counts five and does not.
  EXPECT_EQ(ForwardedNumberKeys("+39 12"), KeysOf("03912"));
  EXPECT_EQ(ForwardedNumberKeys("*12#"), KeysOf("*12#"));
  // The embedded NUL ends the number: only "123" is sent, and no zero is added.
  EXPECT_EQ(ForwardedNumberKeys(std::string("123\0"
                                            "456789",
                                            10)),
            KeysOf("123"));
  // An empty number gives no keys at all.
  EXPECT_TRUE(ForwardedNumberKeys("").empty());
}

TEST(PhoneKeys, CommandLineNumberAlwaysStartsWithZero) {
  // The "uri:zycall:" prefix is dropped before the zero is added, and an empty number still sends
  // the single zero.
  EXPECT_EQ(CommandLineNumberKeys("101"), KeysOf("0101"));
  EXPECT_EQ(CommandLineNumberKeys("uri:zycall:0212345678"), KeysOf("00212345678"));
  EXPECT_EQ(CommandLineNumberKeys(""), KeysOf("0"));
}

// --- Dial dialog --------------------------------------------------------------------

TEST(PhoneKeys, DialableCharactersKeepAtMost32) {
  // Letters, spaces, dots, brackets, '+' and '-' are dropped, and a run of 40 digits is cut to its
  // first 32.
  EXPECT_EQ(DialableCharacters("Tel. +39 (02) 123-456 *9#"), "3902123456*9#");
  EXPECT_EQ(DialableCharacters(std::string(40, '7')), std::string(32, '7'));
  EXPECT_EQ(DialableCharacters("abc"), "");
}

TEST(PhoneKeys, DialDialogSendsPrefixThenNumber) {
  // The prefix keys come first, then the number's. An empty prefix adds nothing.
  EXPECT_EQ(DialDialogKeys("0", "0212345"), KeysOf("00212345"));
  EXPECT_EQ(DialDialogKeys("", "101"), KeysOf("101"));
  EXPECT_EQ(DialDialogKeys("\xE9", "1"), (Keys{0xE9, '1'}));  // a byte, not a negative char
}

}  // namespace
}  // namespace zy
