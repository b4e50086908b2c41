/*
 * Checks the string table that gives each numbered text in Italian and English, both as UTF-8 and
 * as Windows-1252 bytes, together with the placeholder filling built on it. The tests first check
 * the shape of the table: the ids are strictly ascending, ids outside it give empty texts, and
 * both languages keep the same placeholders and line breaks. They then pin exact texts and the
 * default language. Next they walk FormatString through its edge cases, and finally they check
 * that LoadFormatted can fill one loaded text into another.
 */
#include "base/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Cp1252.h"
#include "base/StringIds.h"

namespace zy {
namespace {

// Each per-language check loops over this array, so both languages the table holds are covered in
// every one of them.
constexpr Language kLanguages[] = {Language::Italian, Language::English};

// This is used only in failure messages; any language other than English is printed as Italian.
const char* Name(Language lang) { return lang == Language::English ? "English" : "Italian"; }

// The placeholder numbers a text uses, e.g. {1, 2} for "%2 ... %1".
std::set<int> Placeholders(std::string_view text) {
  std::set<int> found;
  // The bound i + 1 < size stops a trailing '%' from reading past the end. Only one digit from 1
  // to 9 counts, so "%10" gives {1} and "%0" gives nothing, the same way FormatString reads them.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') found.insert(text[i + 1] - '0');
  }
  return found;
}

// ---------------------------------------------------------------------------
// The tables

TEST(StringTableIds, AreAscendingUniqueAndAllPresent) {
  const auto ids = AllStringIds();
  ASSERT_FALSE(ids.empty());
  // A strictly ascending order also proves that no id appears twice.
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]);
  for (int id : ids) EXPECT_TRUE(HasString(id)) << id;
}

TEST(StringTableIds, UnknownIdsGiveEmptyTexts) {
  // Zero, negatives, the int extremes and ids that fall between the table's entries must all miss,
  // with no crash or wraparound.
  for (int id : {0, -1, 104, 999, 99999, INT_MIN, INT_MAX}) {
    EXPECT_FALSE(HasString(id)) << id;
    for (Language lang : kLanguages) {
      EXPECT_EQ(LoadString(id, lang), "") << id << ' ' << Name(lang);
      EXPECT_EQ(LoadStringUtf8(id, lang), "") << id << ' ' << Name(lang);
      // An unknown id gives an empty result even when an argument is supplied, so there is no
      // pattern to fill.
      EXPECT_EQ(LoadFormatted(id, {"x"}, lang), "") << id << ' ' << Name(lang);
    }
  }
}

TEST(StringTableTexts, EveryIdHasBothLanguagesWithTheSamePlaceholdersAndLineBreaks) {
  for (int id : AllStringIds()) {
    const std::string_view italian = LoadStringUtf8(id, Language::Italian);
    const std::string_view english = LoadStringUtf8(id, Language::English);
    EXPECT_FALSE(italian.empty()) << id;
    EXPECT_FALSE(english.empty()) << id;
    // The sets of placeholder numbers are compared rather than their order, because one
    // translation may use %2 before %1.
    EXPECT_EQ(Placeholders(italian), Placeholders(english)) << id;
    EXPECT_EQ(std::count(italian.begin(), italian.end(), '\n'),
              std::count(english.begin(), english.end(), '\n'))
        << id;
  }
}

// Every character must exist in Windows-1252: a character without a code
// would come out as '?' and no longer match its UTF-8 original.
TEST(StringTableTexts, Cp1252TextsAreExactConversionsOfTheUtf8Ones) {
  for (Language lang : kLanguages) {
    for (int id : AllStringIds()) {
      // LoadString returns Windows-1252 bytes. Converting them back to UTF-8 must rebuild the
      // UTF-8 text byte for byte.
      EXPECT_EQ(Cp1252ToUtf8(LoadString(id, lang)), LoadStringUtf8(id, lang))
          << id << ' ' << Name(lang);
    }
  }
}

TEST(StringTableTexts, LoadStringReturnsTheSameObjectEveryTime) {
  // LoadString returns a reference. The same id and language give the same object every time and
  // the other language gives a different one, so a caller may keep the reference.
  const std::string& first = LoadString(155, Language::English);
  EXPECT_EQ(&first, &LoadString(155, Language::English));
  EXPECT_NE(&first, &LoadString(155, Language::Italian));
}

struct ExactCase {
  int id;
  Language lang;
  std::string_view cp1252;
};

TEST(StringTableTexts, KnownTextsAsWindows1252Bytes) {
  // In these cases the non-ASCII letters are written as single-byte escapes, because the expected
  // values are the raw Windows-1252 bytes and not UTF-8.
  const ExactCase cases[] = {
      {155, Language::Italian,
       "La connessione con il sistema non \xE8"
       " attiva.\n\n%1\nProvare a ristabilire la connessione?"},
      {287, Language::Italian,
       "Il software di comunicazione del softphone (%1) non \xE8"
       " compatibile con il software di comunicazione del sistema (%2)"},
      {288, Language::Italian, "non disponibile"},
      {403, Language::Italian, "Riprova = %1"},
      {367, Language::Italian, "Password interno non valida"},
      {121, Language::Italian, "Freccia in gi\xF9"},
      {386, Language::Italian, "Applicazione gi\xE0 attiva"},
      {141, Language::Italian, "Documentazione addebiti per interno/i: "},
      {356, Language::Italian, "Zyphone "},
      {280, Language::Italian,
       "Selezionare un campo da cui prelevare\nl'informazione del numero breve"},
      {61712, Language::Italian, "Immettere un valore integer."},
      {155, Language::English,
       "The connection to the system is not active.\n\n%1\nTry to re-establish the connection?"},
      {403, Language::English, "Retry = %1"},
      {367, Language::English, "Invalid extension password"},
  };
  for (const ExactCase& c : cases) {
    EXPECT_EQ(LoadString(c.id, c.lang), c.cp1252) << c.id << ' ' << Name(c.lang);
  }
}

TEST(StringTableTexts, DefaultLanguageIsItalian) {
  // Every loader called without a language argument must fall back to Italian.
  EXPECT_EQ(LoadString(403), "Riprova = %1");
  EXPECT_EQ(LoadStringUtf8(403), "Riprova = %1");
  EXPECT_EQ(LoadFormatted(403, {"60"}), "Riprova = 60");
}

// ---------------------------------------------------------------------------
// Formatting

struct FormatCase {
  const char* what;
  std::string_view pattern;
  std::vector<std::string_view> args;
  std::string_view expected;
};

// FormatString takes an initializer list, so the vector must be spread out. The default branch
// reads exactly nine entries, so a case may only have 0 to 3 arguments or at least nine.
std::string Format(std::string_view pattern, const std::vector<std::string_view>& args) {
  // FormatString takes an initializer list; spread the case's arguments.
  switch (args.size()) {
    case 0:
      return FormatString(pattern, {});
    case 1:
      return FormatString(pattern, {args[0]});
    case 2:
      return FormatString(pattern, {args[0], args[1]});
    case 3:
      return FormatString(pattern, {args[0], args[1], args[2]});
    default:
      return FormatString(pattern, {args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                                    args[7], args[8]});
  }
}

TEST(FormatString, Cases) {
  // Nine arguments are needed so that %9, the highest placeholder, has something to fill.
  const std::vector<std::string_view> nine = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  // Worked edge cases: "%10" with {"x"} gives "x0" because only one digit is read, and "%%1" gives
  // "%x" because the first '%' is kept as text. Text that has been filled in is never scanned
  // again, so an argument "%2" stays "%2".
  const FormatCase cases[] = {
      {"no placeholder", "Parametri non validi", {"x"}, "Parametri non validi"},
      {"empty pattern", "", {"x"}, ""},
      {"one argument", "Riprova = %1", {"60"}, "Riprova = 60"},
      {"two arguments", "Importate %1 voci su %2", {"3", "7"}, "Importate 3 voci su 7"},
      {"order of use", "%2 prima di %1", {"a", "b"}, "b prima di a"},
      {"placeholder twice", "%1/%1", {"ab"}, "ab/ab"},
      {"missing second argument", "%1 e %2", {"x"}, "x e %2"},
      {"no arguments", "%1 e %2", {}, "%1 e %2"},
      {"argument holding %2 is not rescanned", "%1-%2", {"%2", "b"}, "%2-b"},
      {"argument holding %1 is not rescanned", "%1", {"%1%1"}, "%1%1"},
      {"empty argument", "[%1]", {""}, "[]"},
      {"%% is not an escape", "%%1", {"x"}, "%x"},
      {"percent at the end", "100%", {"x"}, "100%"},
      {"percent zero", "%0", {"x"}, "%0"},
      {"percent letter", "%s %d", {"x"}, "%s %d"},
      {"one digit only", "%10", {"x"}, "x0"},
      {"ninth argument", "%9%1", nine, "ia"},
      {"bytes pass unchanged",
       "%1\xE8",
       {std::string_view("\xE0\0z", 3)},
       std::string_view("\xE0\0z\xE8", 4)},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(Format(c.pattern, c.args), c.expected) << c.what;
  }
}

TEST(LoadFormatted, FillsTheTextsOfTheLoginAndLinkMessages) {
  EXPECT_EQ(LoadFormatted(287, {"4", "5-7"}),
            "Il software di comunicazione del softphone (4) non \xE8"
            " compatibile con il software di comunicazione del sistema (5-7)");
  // An English text that has already been loaded is passed in as the argument, so one table entry
  // fills another.
  EXPECT_EQ(LoadFormatted(287, {"4", LoadString(288, Language::English)}, Language::English),
            "The softphone's communication software (4) is not compatible with the system's "
            "communication software (not available)");
  EXPECT_EQ(LoadFormatted(316, {"201"}), "Interno 201 non esistente");

  // The warning dialog nests the failure's own text, already filled in.
  const std::string failure = LoadFormatted(157, {"0x0000006f"});
  // Text 157 is filled first and then becomes the %1 of text 155. That %1 sits between the blank
  // line and the question, so the nested error lands there.
  EXPECT_EQ(LoadFormatted(155, {failure}),
            "La connessione con il sistema non \xE8"
            " attiva.\n\nErrore 0x0000006f: impossibile connettersi al sistema\n"
            "Provare a ristabilire la connessione?");
}

}  // namespace
}  // namespace zy

namespace zy {
namespace {

// Every id the code names has a text in both languages.
TEST(StringIds, EveryNamedIdHasATextInBothLanguages) {
  // The named constants in StringIds.h are checked here. A constant with no entry in the table
  // would load as an empty text.
  for (const int id : kAllStringIds) {
    EXPECT_FALSE(LoadString(id, Language::Italian).empty()) << id;
    EXPECT_FALSE(LoadString(id, Language::English).empty()) << id;
  }
}

}  // namespace
}  // namespace zy
